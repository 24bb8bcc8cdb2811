# One GUI frame of 200 automatically laid-out controls through the real
# runtime (the player itself in a child of the bench, its GUI steps timed in
# that process while the sample level's GUI panel lays out the controls),
# against the same 200 controls through Dear ImGui drawn on an ES 2.0 context
# (the floor).
find_package(PkgConfig REQUIRED)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
korva_bench(GUILayoutBench ${CMAKE_SOURCE_DIR}/bench/GUILayoutBench.cpp LIBS korva_shell korva_platform PkgConfig::IMGUI)
# The player's whole shell goes in, as into the player executable: managed
# code reaches its plug-in entry points by name.
set_target_properties(GUILayoutBench PROPERTIES ENABLE_EXPORTS ON)
target_link_options(GUILayoutBench PRIVATE "LINKER:--whole-archive" $<TARGET_FILE:korva_shell> "LINKER:--no-whole-archive")
target_compile_definitions(GUILayoutBench PRIVATE KORVA_SAMPLE_BUNDLE="${KORVA_SAMPLE_BUNDLE}")
add_dependencies(GUILayoutBench korva_sample_bundle)
set_tests_properties(bench.GUILayoutBench PROPERTIES ENVIRONMENT MESA_GLES_VERSION_OVERRIDE=2.0 COST 30)
