# PNG and JPEG decoding of a 1024x1024 image into a Texture2D against a bare
# libpng / libjpeg-turbo decode loop (the floor), and mip-chain building on
# the CPU against glGenerateMipmap on the Mesa context.
korva_bench(TextureBench ${CMAKE_SOURCE_DIR}/bench/TextureBench.cpp LIBS korva_textures korva_gfxdevice korva_player korva_platform korva_core)
set_tests_properties(bench.TextureBench PROPERTIES ENVIRONMENT MESA_GLES_VERSION_OVERRIDE=2.0)
