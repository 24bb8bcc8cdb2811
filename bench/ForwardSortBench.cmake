# Sorting 5,000 forward pass items with the loop's opaque and transparent
# orders against a bare std::sort of the same items by one precomputed key
# (the floor).
korva_bench(ForwardSortBench ${CMAKE_SOURCE_DIR}/bench/ForwardSortBench.cpp LIBS korva_camera korva_geometry
  korva_shaders korva_textures korva_player korva_platform korva_core)
