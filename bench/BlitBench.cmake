# A 640x960 full-screen copy through the engine's blit material against a
# bare GL draw of a textured full-screen quad with a trivial program (the
# floor).
korva_bench(BlitBench ${CMAKE_SOURCE_DIR}/bench/BlitBench.cpp LIBS korva_shell korva_camera korva_databuilder
  korva_shaders korva_textures korva_platform)
target_compile_definitions(BlitBench PRIVATE
  KORVA_SAMPLE_DATA_DESCRIPTION="${CMAKE_SOURCE_DIR}/Tools/DataBuilder/SampleData.txt")
