# The popups: frame times while a burst of 50 queued notices chains in the
# player, against opening the same window prefab 50 times directly (the
# floor).
korva_bench(PopupsBench ${CMAKE_SOURCE_DIR}/bench/PopupsBench.cpp)
target_compile_definitions(PopupsBench PRIVATE KORVA_PLAYER_PATH="$<TARGET_FILE:KorvaPlayer>"
  KORVA_SAMPLE_BUNDLE="${KORVA_SAMPLE_BUNDLE}" KORVA_DATA_BUILDER_EXE="$<TARGET_FILE:KorvaDataBuilder>"
  KORVA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  POPUPS_PROBE_DLL="${CMAKE_BINARY_DIR}/Tests/Shell/PopupsScripts/PopupsProbe.dll")
add_dependencies(PopupsBench KorvaPlayer korva_sample_bundle KorvaDataBuilder managed_ShellPopupsProbe)
set_tests_properties(bench.PopupsBench PROPERTIES ENVIRONMENT MESA_GLES_VERSION_OVERRIDE=2.0)
