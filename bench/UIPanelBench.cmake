# The UI toolkit's panel: 1,000 widgets over 5 materials in the player,
# timed in its scripts: a steady frame, a frame with one widget moved, and a
# screen of them opened.
korva_bench(UIPanelBench ${CMAKE_SOURCE_DIR}/bench/UIPanelBench.cpp LIBS)
target_compile_definitions(UIPanelBench PRIVATE KORVA_PLAYER_PATH="$<TARGET_FILE:KorvaPlayer>"
                                                KORVA_SAMPLE_BUNDLE="${KORVA_SAMPLE_BUNDLE}"
                                                KORVA_DATA_BUILDER_EXE="$<TARGET_FILE:KorvaDataBuilder>"
                                                KORVA_SAMPLE_DESCRIPTION="${CMAKE_SOURCE_DIR}/Tools/DataBuilder/SampleData.txt")
add_dependencies(UIPanelBench KorvaPlayer korva_sample_bundle KorvaDataBuilder)
set_tests_properties(bench.UIPanelBench PROPERTIES ENVIRONMENT MESA_GLES_VERSION_OVERRIDE=2.0)
