# A 1 MB player answer parsed into the player's collections (the card store
# with its index, looked up against a card template table) and sorted by two
# orders, against parsing the same text with the runtime's own System.Json
# alone (the floor).
korva_assembly(PlayerStateBenchScripts OUTPUT_DIR ${KORVA_MANAGED_DIR} SOURCES_DIR ${CMAKE_SOURCE_DIR}/bench/PlayerStateScripts
  REFS Assembly-CSharp-firstpass Assembly-CSharp KorvaEngine SYSREFS System.Json.dll)
add_dependencies(managed_PlayerStateBenchScripts managed_Assembly_CSharp)
korva_bench(PlayerStateBench ${CMAKE_SOURCE_DIR}/bench/PlayerStateBench.cpp LIBS PkgConfig::MONO)
add_dependencies(PlayerStateBench managed_PlayerStateBenchScripts)
target_compile_definitions(PlayerStateBench PRIVATE KORVA_MANAGED_DIR="${KORVA_MANAGED_DIR}")
