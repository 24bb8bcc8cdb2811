# State updates of 200 views per send through the network kit against raw
# ENet sends of the same bytes; bit-stream serialisation against a plain
# byte copy.
korva_bench(NetworkBench ${CMAKE_SOURCE_DIR}/bench/NetworkBench.cpp LIBS korva_networking korva_network_kit korva_core enet)
