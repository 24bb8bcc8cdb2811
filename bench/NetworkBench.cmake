# State updates of 200 views per send through the network kit against raw
# ENet sends of the same bytes; bit-stream serialisation against a plain
# byte copy.
korva_bench(NetworkBench ${CMAKE_SOURCE_DIR}/bench/NetworkBench.cpp LIBS korva_networking korva_network_kit korva_core enet)
# The timed loops are a few dozen bytes each, and one that straddles two
# 64-byte code blocks runs about a quarter slower; where a loop falls moved
# with any change to the file. Every function starts a block here (and so
# does every loop the compiler aligns), so a loop's place depends on its own
# function's code, not on what comes before it in the file.
target_compile_options(NetworkBench PRIVATE -falign-loops=64 -falign-functions=64)
