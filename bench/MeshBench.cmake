korva_bench(MeshBench ${CMAKE_SOURCE_DIR}/bench/MeshBench.cpp LIBS korva_geometry)
