# The skinned mesh renderers' per-frame update (50 renderers of 1k vertices
# on two bones each, deformed into their own vertex buffers on the real
# device) against the bare skinning call over the same vertices (the floor).
korva_bench(SkinnedRendererBench ${CMAKE_SOURCE_DIR}/bench/SkinnedRendererBench.cpp LIBS korva_camera korva_geometry
  korva_gfxdevice korva_shaders korva_textures korva_player korva_platform korva_core)
