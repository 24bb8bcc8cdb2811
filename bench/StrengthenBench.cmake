# The material picker opened over 1,000 owned cards in the player (order,
# star and category filter, list into the card loop) against the same sort
# on a plain list.
korva_bench(StrengthenBench ${CMAKE_SOURCE_DIR}/bench/StrengthenBench.cpp)
target_compile_definitions(StrengthenBench PRIVATE KORVA_PLAYER_PATH="$<TARGET_FILE:KorvaPlayer>"
  KORVA_SAMPLE_BUNDLE="${KORVA_SAMPLE_BUNDLE}" KORVA_DATA_BUILDER_EXE="$<TARGET_FILE:KorvaDataBuilder>"
  KORVA_SAMPLE_DESCRIPTION="${CMAKE_SOURCE_DIR}/Tools/DataBuilder/SampleData.txt"
  STRENGTHEN_PROBE_DLL="${CMAKE_BINARY_DIR}/Tests/Shell/StrengthenScripts/StrengthenProbe.dll")
add_dependencies(StrengthenBench KorvaPlayer korva_sample_bundle KorvaDataBuilder managed_ShellStrengthenProbe)
set_tests_properties(bench.StrengthenBench PROPERTIES ENVIRONMENT MESA_GLES_VERSION_OVERRIDE=2.0)
