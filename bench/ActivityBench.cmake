# The event board's opening: 100 events with their pictures from the session's
# cache filled and drawn in the player (milliseconds and managed heap growth
# per opening) against the same 100 rows with no pictures.
korva_bench(ActivityBench ${CMAKE_SOURCE_DIR}/bench/ActivityBench.cpp)
target_compile_definitions(ActivityBench PRIVATE KORVA_PLAYER_PATH="$<TARGET_FILE:KorvaPlayer>"
  KORVA_SAMPLE_BUNDLE="${KORVA_SAMPLE_BUNDLE}" KORVA_DATA_BUILDER_EXE="$<TARGET_FILE:KorvaDataBuilder>"
  KORVA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  ACTIVITY_PROBE_DLL="${CMAKE_BINARY_DIR}/Tests/Shell/ActivityScripts/ActivityProbe.dll")
add_dependencies(ActivityBench KorvaPlayer korva_sample_bundle KorvaDataBuilder managed_ShellActivityProbe)
set_tests_properties(bench.ActivityBench PROPERTIES ENVIRONMENT MESA_GLES_VERSION_OVERRIDE=2.0)
