# Cost of managed method calls through the scripting bridge's invocation
# path and of script Update calls through the player's behaviour lists,
# against the floor of a bare loop of the runtime's unmanaged thunks.
korva_assembly(BenchScripts OUTPUT_DIR ${CMAKE_BINARY_DIR}/bench SOURCES_DIR ${CMAKE_SOURCE_DIR}/bench/Scripts
  FLAGS -r:${KORVA_MANAGED_DIR}/KorvaEngine.dll)
add_dependencies(managed_BenchScripts managed_KorvaEngine)
korva_bench(ScriptingBench ${CMAKE_SOURCE_DIR}/bench/ScriptingBench.cpp LIBS korva_mono)
add_dependencies(ScriptingBench managed_ScriptingTestScripts managed_KorvaEngine managed_BenchScripts)
target_compile_definitions(ScriptingBench PRIVATE
  KORVA_MANAGED_DIR="${KORVA_MANAGED_DIR}"
  SCRIPTING_TEST_SCRIPTS_DLL="${CMAKE_BINARY_DIR}/Tests/Mono/ScriptingTestScripts.dll"
  BENCH_SCRIPTS_DLL="${CMAKE_BINARY_DIR}/bench/BenchScripts.dll")
