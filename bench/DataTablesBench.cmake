# Lookups by key in the five static content tables against a plain
# dictionary lookup of the same keys (the floor).
korva_assembly(DataTablesBenchScripts OUTPUT_DIR ${KORVA_MANAGED_DIR} SOURCES_DIR ${CMAKE_SOURCE_DIR}/bench/DataTablesScripts
  REFS Assembly-CSharp-firstpass Assembly-CSharp KorvaEngine)
add_dependencies(managed_DataTablesBenchScripts managed_Assembly_CSharp)
korva_bench(DataTablesBench ${CMAKE_SOURCE_DIR}/bench/DataTablesBench.cpp LIBS PkgConfig::MONO)
add_dependencies(DataTablesBench managed_DataTablesBenchScripts)
target_compile_definitions(DataTablesBench PRIVATE KORVA_MANAGED_DIR="${KORVA_MANAGED_DIR}")
