# Frames presented through the platform's GL layer (a 640x960 layer, one UI
# draw of 49 quads a frame): per-frame times with the present alone against
# the same frames each ended with glFinish (the floor).
korva_bench(PresentFrameBench ${CMAKE_SOURCE_DIR}/bench/PresentFrameBench.cpp LIBS korva_platform)
set_tests_properties(bench.PresentFrameBench PROPERTIES ENVIRONMENT MESA_GLES_VERSION_OVERRIDE=2.0)
