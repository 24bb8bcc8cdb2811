# The engine's managed value types against System.Numerics in the same
# runtime, and one internal-call crossing registered normally and raw.
korva_assembly(ValueTypeLoops OUTPUT_DIR ${CMAKE_BINARY_DIR}/bench SOURCES_DIR ${CMAKE_SOURCE_DIR}/bench/ValueTypes
  FLAGS -r:${KORVA_MANAGED_DIR}/KorvaEngine.dll -r:System.Numerics.dll)
add_dependencies(managed_ValueTypeLoops managed_KorvaEngine)
korva_bench(ValueTypeBench ${CMAKE_SOURCE_DIR}/bench/ValueTypeBench.cpp LIBS korva_shell PkgConfig::MONO)
add_dependencies(ValueTypeBench managed_ValueTypeLoops managed_KorvaEngine)
target_compile_definitions(ValueTypeBench PRIVATE
  KORVA_MANAGED_DIR="${KORVA_MANAGED_DIR}"
  VALUE_TYPE_LOOPS_DLL="${CMAKE_BINARY_DIR}/bench/ValueTypeLoops.dll")
