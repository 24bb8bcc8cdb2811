korva_bench(TouchInputBench ${CMAKE_SOURCE_DIR}/bench/TouchInputBench.cpp LIBS korva_shell)
