# Sorting 5,000 forward pass items with the loop's opaque and transparent
# orders against a bare std::sort of the same items by one precomputed key
# (the floor), and the forward loop's sort and dispatch of 5,000 mesh
# renderers on the real device against a bare std::sort of precomputed keys
# and a plain GLES 2.0 loop of the same draws (the floor).
korva_bench(ForwardSortBench ${CMAKE_SOURCE_DIR}/bench/ForwardSortBench.cpp LIBS korva_camera korva_geometry
  korva_gfxdevice korva_shaders korva_textures korva_player korva_platform korva_core)
set_tests_properties(bench.ForwardSortBench PROPERTIES ENVIRONMENT MESA_GLES_VERSION_OVERRIDE=2.0)
