# The local peers' start and stop through the fixture's command, per peer.
korva_bench(PeerStartBench ${CMAKE_SOURCE_DIR}/bench/PeerStartBench.cpp LIBS)
target_compile_definitions(PeerStartBench PRIVATE KORVA_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KORVA_PYTHON="${Python3_EXECUTABLE} -S"
  KORVA_PROTOCOL_JSON="${KORVA_PROTOCOL_JSON}" KORVA_BENCH_STATE_DIR="${CMAKE_BINARY_DIR}/Peers")
add_dependencies(PeerStartBench korva_protocol_tables)
