korva_bench(InputAxisBench ${CMAKE_SOURCE_DIR}/bench/InputAxisBench.cpp LIBS korva_shell)
