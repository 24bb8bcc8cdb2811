# The game scripts' JSON reader against the runtime's own System.Json on 64 KB
# and 1 MB answers, and one compile and draw of a 5 KB markup text (with the
# bytes it allocates once warm).
korva_assembly(JsonBenchScripts OUTPUT_DIR ${KORVA_MANAGED_DIR} SOURCES_DIR ${CMAKE_SOURCE_DIR}/bench/JsonScripts
  REFS Assembly-CSharp-firstpass Assembly-CSharp KorvaEngine SYSREFS System.Json.dll)
add_dependencies(managed_JsonBenchScripts managed_Assembly_CSharp)
korva_bench(JsonBench ${CMAKE_SOURCE_DIR}/bench/JsonBench.cpp LIBS PkgConfig::MONO)
add_dependencies(JsonBench managed_JsonBenchScripts)
target_compile_definitions(JsonBench PRIVATE KORVA_MANAGED_DIR="${KORVA_MANAGED_DIR}")
