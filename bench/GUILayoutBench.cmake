# One GUI frame of 200 automatically laid-out controls in the running player
# (the sample level's GUI panel laying them out, less the same level laying
# out none), against the same 200 controls through Dear ImGui drawn on an
# ES 2.0 context (the floor).
find_package(PkgConfig REQUIRED)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
korva_bench(GUILayoutBench ${CMAKE_SOURCE_DIR}/bench/GUILayoutBench.cpp LIBS korva_platform PkgConfig::IMGUI)
target_compile_definitions(GUILayoutBench PRIVATE KORVA_PLAYER_PATH="$<TARGET_FILE:KorvaPlayer>"
                                                  KORVA_SAMPLE_BUNDLE="${KORVA_SAMPLE_BUNDLE}")
add_dependencies(GUILayoutBench KorvaPlayer korva_sample_bundle)
set_tests_properties(bench.GUILayoutBench PROPERTIES ENVIRONMENT MESA_GLES_VERSION_OVERRIDE=2.0)
