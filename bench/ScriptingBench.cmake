# Cost of managed method calls through the scripting bridge's invocation
# path, against the floor of a bare loop of the runtime's unmanaged thunks.
korva_bench(ScriptingBench ${CMAKE_SOURCE_DIR}/bench/ScriptingBench.cpp LIBS korva_mono)
add_dependencies(ScriptingBench managed_ScriptingTestScripts managed_KorvaEngine)
target_compile_definitions(ScriptingBench PRIVATE
  KORVA_MANAGED_DIR="${KORVA_MANAGED_DIR}"
  SCRIPTING_TEST_SCRIPTS_DLL="${CMAKE_BINARY_DIR}/Tests/Mono/ScriptingTestScripts.dll")
