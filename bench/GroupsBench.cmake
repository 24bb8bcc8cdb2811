# The group member list: 200 rows loaded one by one through the game's
# loader and placed by index, against the same rows instantiated directly
# from the prefab loaded once (the floor), in the player on the content kit.
korva_bench(GroupsBench ${CMAKE_SOURCE_DIR}/bench/GroupsBench.cpp)
target_compile_definitions(GroupsBench PRIVATE KORVA_PLAYER_PATH="$<TARGET_FILE:KorvaPlayer>"
  KORVA_SAMPLE_BUNDLE="${KORVA_SAMPLE_BUNDLE}" KORVA_DATA_BUILDER_EXE="$<TARGET_FILE:KorvaDataBuilder>"
  KORVA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  GROUPS_PROBE_DLL="${CMAKE_BINARY_DIR}/Tests/Shell/GroupsScripts/GroupsProbe.dll")
add_dependencies(GroupsBench KorvaPlayer korva_sample_bundle KorvaDataBuilder managed_ShellGroupsProbe)
set_tests_properties(bench.GroupsBench PROPERTIES ENVIRONMENT MESA_GLES_VERSION_OVERRIDE=2.0)
