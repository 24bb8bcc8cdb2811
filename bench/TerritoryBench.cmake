# The territory map under plot pushes: the content kit's 33-plot map with 100
# owner pushes a second of game time against the same map with no pushes
# (the floor), wall-clock frame times.
korva_bench(TerritoryBench ${CMAKE_SOURCE_DIR}/bench/TerritoryBench.cpp)
target_compile_definitions(TerritoryBench PRIVATE KORVA_PLAYER_PATH="$<TARGET_FILE:KorvaPlayer>"
  KORVA_SAMPLE_BUNDLE="${KORVA_SAMPLE_BUNDLE}" KORVA_DATA_BUILDER_EXE="$<TARGET_FILE:KorvaDataBuilder>"
  KORVA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  TERRITORY_PROBE_DLL="${CMAKE_BINARY_DIR}/Tests/Shell/TerritoryScripts/TerritoryProbe.dll")
add_dependencies(TerritoryBench KorvaPlayer korva_sample_bundle KorvaDataBuilder managed_ShellTerritoryProbe)
set_tests_properties(bench.TerritoryBench PROPERTIES ENVIRONMENT MESA_GLES_VERSION_OVERRIDE=2.0)
