# Rendering internal calls: a getter through the cached native pointer, the
# same getter through the instance-id lookup, and an empty internal call
# (the floor), 10 million each; Mesh.vertices of 65,000 vertices against
# Marshal.Copy of the same bytes.
korva_bench(RenderingBindingBench ${CMAKE_SOURCE_DIR}/bench/RenderingBindingBench.cpp
  LIBS korva_shell korva_mono korva_shaders)
add_dependencies(RenderingBindingBench managed_KorvaEngine managed_ScriptingTestScripts managed_BenchScripts)
target_compile_definitions(RenderingBindingBench PRIVATE
  KORVA_MANAGED_DIR="${KORVA_MANAGED_DIR}"
  BENCH_SCRIPTS_DLL="${CMAKE_BINARY_DIR}/bench/BenchScripts.dll")
