korva_bench(PlayerLoopBench ${CMAKE_SOURCE_DIR}/bench/PlayerLoopBench.cpp LIBS korva_player)
