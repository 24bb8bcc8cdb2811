korva_bench(HashBench ${CMAKE_SOURCE_DIR}/bench/HashBench.cpp LIBS korva_core)
