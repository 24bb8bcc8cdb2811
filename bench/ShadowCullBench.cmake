# Shadow-caster culling of 10k renderer nodes for a directional light against
# a bare loop that tests the same boxes against the same caster planes (the
# floor).
korva_bench(ShadowCullBench ${CMAKE_SOURCE_DIR}/bench/ShadowCullBench.cpp LIBS korva_camera korva_textures korva_player korva_platform korva_core)
