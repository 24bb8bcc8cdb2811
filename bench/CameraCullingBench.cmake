# Frustum culling of 10k and 100k renderer nodes against a bare plane loop
# over the same boxes (the floor), and per-object light selection for 1,000
# objects and 8 lights against a bare importance sort (the floor).
korva_bench(CameraCullingBench ${CMAKE_SOURCE_DIR}/bench/CameraCullingBench.cpp LIBS korva_camera korva_textures korva_player korva_platform korva_core)
