# A full frame of the sample level: the player on the sample bundle, headless,
# each frame timed by its frame counter's line; the median of 600 frames once
# the level's particles have filled (a warm-up of 360), against the early
# frames alone, with p99 and the worst frame; once with the rasteriser on the
# main thread and once on four threads of its own, set by the bench.
korva_bench(SampleFrameBench ${CMAKE_SOURCE_DIR}/bench/SampleFrameBench.cpp LIBS)
target_compile_definitions(SampleFrameBench PRIVATE KORVA_PLAYER_PATH="$<TARGET_FILE:KorvaPlayer>"
                                                    KORVA_SAMPLE_BUNDLE="${KORVA_SAMPLE_BUNDLE}")
add_dependencies(SampleFrameBench KorvaPlayer korva_sample_bundle)
set_tests_properties(bench.SampleFrameBench PROPERTIES ENVIRONMENT MESA_GLES_VERSION_OVERRIDE=2.0 COST 30)
