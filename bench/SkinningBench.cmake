korva_bench(SkinningBench ${CMAKE_SOURCE_DIR}/bench/SkinningBench.cpp LIBS korva_geometry)
