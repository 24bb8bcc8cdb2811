# A full frame of the sample level: the player on the sample bundle, headless,
# run for 1 frame and for 61 frames; the difference over 60 is one frame of
# the level (two cameras, culling, the forward and vertex-lit draws, the sky)
# with the player loop around it, the floor being the 1-frame run's start-up.
korva_bench(SampleFrameBench ${CMAKE_SOURCE_DIR}/bench/SampleFrameBench.cpp LIBS)
target_compile_definitions(SampleFrameBench PRIVATE KORVA_PLAYER_PATH="$<TARGET_FILE:KorvaPlayer>"
                                                    KORVA_SAMPLE_BUNDLE="${KORVA_SAMPLE_BUNDLE}")
add_dependencies(SampleFrameBench KorvaPlayer korva_sample_bundle)
set_tests_properties(bench.SampleFrameBench PROPERTIES ENVIRONMENT MESA_GLES_VERSION_OVERRIDE=2.0 COST 30)
