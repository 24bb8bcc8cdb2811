# The player runtime's sources are linked as objects ahead of the library, so
# the benchmark runs these definitions of the player's entry points.
file(GLOB_RECURSE player_bench_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Runtime/Player/*.cpp)
list(FILTER player_bench_srcs EXCLUDE REGEX "/Runtime/Player/Shell/")
korva_bench(PlayerLoopBench ${CMAKE_SOURCE_DIR}/bench/PlayerLoopBench.cpp LIBS korva_player)
target_sources(PlayerLoopBench PRIVATE ${player_bench_srcs})
