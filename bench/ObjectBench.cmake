korva_bench(ObjectBench ${CMAKE_SOURCE_DIR}/bench/ObjectBench.cpp LIBS korva_core)
