korva_bench(MaterialBench ${CMAKE_SOURCE_DIR}/bench/MaterialBench.cpp LIBS korva_shaders korva_gfxdevice korva_core)
