# Texture2D.LoadImage (PNG and JPEG) and EncodeToPNG of a 1024x1024 image
# called from a script on the embedded runtime, against bare libpng and
# libjpeg-turbo decoding and libpng encoding of the same image (the floors).
korva_bench(TextureScriptBench ${CMAKE_SOURCE_DIR}/bench/TextureScriptBench.cpp LIBS korva_shell)
add_dependencies(TextureScriptBench managed_KorvaEngine managed_BenchScripts)
target_compile_definitions(TextureScriptBench PRIVATE
  KORVA_MANAGED_DIR="${KORVA_MANAGED_DIR}"
  BENCH_SCRIPTS_DLL="${CMAKE_BINARY_DIR}/bench/BenchScripts.dll")
