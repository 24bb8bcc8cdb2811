# The collection screen filled from a 1 MB card answer in the player (parsed,
# stored, sorted, filtered, its strip built) against System.Json parsing the
# same text alone (the floor).
# The probe alternates its pair with the game probes' shared rounds.
korva_assembly(CollectionBenchScripts OUTPUT_DIR ${KORVA_MANAGED_DIR} SOURCES_DIR ${CMAKE_SOURCE_DIR}/bench/CollectionScripts
  REFS Assembly-CSharp-firstpass Assembly-CSharp KorvaEngine SYSREFS System.Json.dll
  GENERATED ${CMAKE_SOURCE_DIR}/Tests/Shell/ProbeShared/AlternatedRounds.cs)
add_dependencies(managed_CollectionBenchScripts managed_Assembly_CSharp)
korva_bench(CollectionBench ${CMAKE_SOURCE_DIR}/bench/CollectionBench.cpp)
target_compile_definitions(CollectionBench PRIVATE KORVA_PLAYER_PATH="$<TARGET_FILE:KorvaPlayer>"
  KORVA_SAMPLE_BUNDLE="${KORVA_SAMPLE_BUNDLE}" KORVA_DATA_BUILDER_EXE="$<TARGET_FILE:KorvaDataBuilder>"
  KORVA_SAMPLE_DESCRIPTION="${CMAKE_SOURCE_DIR}/Tools/DataBuilder/SampleData.txt"
  COLLECTION_PROBE_DLL="${KORVA_MANAGED_DIR}/CollectionBenchScripts.dll"
  SYSTEM_JSON_DLL="/usr/lib/mono/4.5/System.Json.dll")
add_dependencies(CollectionBench KorvaPlayer korva_sample_bundle KorvaDataBuilder managed_CollectionBenchScripts)
set_tests_properties(bench.CollectionBench PROPERTIES ENVIRONMENT MESA_GLES_VERSION_OVERRIDE=2.0)
