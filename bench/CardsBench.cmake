# The card loop: 1,000 elements dragged for 3,000 frames in the player
# (99th-percentile and median carousel step, managed heap growth per frame,
# views re-filled per frame) against a strip of 11 views standing still.
korva_bench(CardsBench ${CMAKE_SOURCE_DIR}/bench/CardsBench.cpp)
target_compile_definitions(CardsBench PRIVATE KORVA_PLAYER_PATH="$<TARGET_FILE:KorvaPlayer>"
  KORVA_SAMPLE_BUNDLE="${KORVA_SAMPLE_BUNDLE}" KORVA_DATA_BUILDER_EXE="$<TARGET_FILE:KorvaDataBuilder>"
  KORVA_SAMPLE_DESCRIPTION="${CMAKE_SOURCE_DIR}/Tools/DataBuilder/SampleData.txt"
  CARDS_PROBE_DLL="${CMAKE_BINARY_DIR}/Tests/Shell/CardsScripts/CardsProbe.dll")
add_dependencies(CardsBench KorvaPlayer korva_sample_bundle KorvaDataBuilder managed_ShellCardsProbe)
set_tests_properties(bench.CardsBench PROPERTIES ENVIRONMENT MESA_GLES_VERSION_OVERRIDE=2.0)
