# The platform library's lenient JSON reader against the runtime's own
# System.Json (the floor) on the same 1 MB pay-channel list.
korva_assembly(DralmJsonBenchScripts OUTPUT_DIR ${KORVA_MANAGED_DIR} SOURCES_DIR ${CMAKE_SOURCE_DIR}/bench/DralmJsonScripts
  REFS DralmLib KorvaEngine SYSREFS System.Json.dll)
add_dependencies(managed_DralmJsonBenchScripts managed_DralmLib)
korva_bench(DralmJsonBench ${CMAKE_SOURCE_DIR}/bench/DralmJsonBench.cpp LIBS PkgConfig::MONO)
add_dependencies(DralmJsonBench managed_DralmJsonBenchScripts)
target_compile_definitions(DralmJsonBench PRIVATE KORVA_MANAGED_DIR="${KORVA_MANAGED_DIR}")
