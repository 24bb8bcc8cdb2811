# Draw submission: 1,000 small meshes per frame through the graphics device
# (with its state cache, and with the cache forgotten before every mesh)
# against a hand-written GLES 2.0 loop making the same draws, and 1,000
# small quads through the draw collector, batched and unbatched.
korva_bench(GfxDeviceBench ${CMAKE_SOURCE_DIR}/bench/GfxDeviceBench.cpp LIBS korva_gfxdevice korva_platform korva_shaders)
