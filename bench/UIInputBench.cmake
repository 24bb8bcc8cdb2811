# The UI camera's touch polling: ten fingers over 200 box colliders in the
# player, each frame through the engine's ray casts and the pointer state
# machine, timed in its script.
korva_bench(UIInputBench ${CMAKE_SOURCE_DIR}/bench/UIInputBench.cpp LIBS)
target_compile_definitions(UIInputBench PRIVATE KORVA_PLAYER_PATH="$<TARGET_FILE:KorvaPlayer>"
                                                KORVA_SAMPLE_BUNDLE="${KORVA_SAMPLE_BUNDLE}"
                                                KORVA_DATA_BUILDER_EXE="$<TARGET_FILE:KorvaDataBuilder>"
                                                KORVA_SAMPLE_DESCRIPTION="${CMAKE_SOURCE_DIR}/Tools/DataBuilder/SampleData.txt")
add_dependencies(UIInputBench KorvaPlayer korva_sample_bundle KorvaDataBuilder)
set_tests_properties(bench.UIInputBench PROPERTIES ENVIRONMENT MESA_GLES_VERSION_OVERRIDE=2.0)
