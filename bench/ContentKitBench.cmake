# The game's content kit: building its whole data folder with the data
# builder against copying the built folder's bytes (the floor: what writing
# the same files costs at least), and the player from start to the title
# scene drawn from the kit against the player's start on the same data (the
# start scene only).
korva_bench(ContentKitBench ${CMAKE_SOURCE_DIR}/bench/ContentKitBench.cpp LIBS)
target_compile_definitions(ContentKitBench PRIVATE KORVA_PLAYER_PATH="$<TARGET_FILE:KorvaPlayer>"
                                                   KORVA_SAMPLE_BUNDLE="${KORVA_SAMPLE_BUNDLE}"
                                                   KORVA_DATA_BUILDER_EXE="$<TARGET_FILE:KorvaDataBuilder>"
                                                   KORVA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                                   KORVA_BUILD_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(ContentKitBench KorvaPlayer korva_sample_bundle KorvaDataBuilder game_data)
set_tests_properties(bench.ContentKitBench PROPERTIES ENVIRONMENT MESA_GLES_VERSION_OVERRIDE=2.0 COST 30)
