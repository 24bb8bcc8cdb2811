# Generating one 512x512 noise output through the procedural-texture service
# (worker computes, main thread waits), cold and from the output cache,
# against the kit computing alone and a bare read of the cache file (the
# floors).
korva_bench(ProceduralTextureBench ${CMAKE_SOURCE_DIR}/bench/ProceduralTextureBench.cpp LIBS korva_procedural
  korva_shaders korva_textures korva_gfxdevice korva_player korva_platform korva_core)
