# A full frame of the sample level on the forward path against the same
# frame on the deferred path: the player on two bundles made from the sample
# description, its lit cube drawn with the pixel-lit shader in both, the main
# camera's rendering path the only difference.
korva_bench(DeferredFrameBench ${CMAKE_SOURCE_DIR}/bench/DeferredFrameBench.cpp LIBS)
target_compile_definitions(DeferredFrameBench PRIVATE KORVA_PLAYER_PATH="$<TARGET_FILE:KorvaPlayer>"
                                                      KORVA_SAMPLE_BUNDLE="${KORVA_SAMPLE_BUNDLE}"
                                                      KORVA_DATA_BUILDER_EXE="$<TARGET_FILE:KorvaDataBuilder>"
                                                      KORVA_SAMPLE_DESCRIPTION="${CMAKE_SOURCE_DIR}/Tools/DataBuilder/SampleData.txt")
add_dependencies(DeferredFrameBench KorvaPlayer korva_sample_bundle KorvaDataBuilder)
set_tests_properties(bench.DeferredFrameBench PROPERTIES ENVIRONMENT MESA_GLES_VERSION_OVERRIDE=2.0 COST 30)
