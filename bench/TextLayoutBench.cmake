# The UI toolkit's text layout on 10,000 characters of words: line breaking
# to a label width and glyph quad emission, over a bitmap font of the
# printable ASCII characters (with the bytes one warm pass allocates).
korva_assembly(TextLayoutBenchScripts OUTPUT_DIR ${KORVA_MANAGED_DIR} SOURCES_DIR ${CMAKE_SOURCE_DIR}/bench/TextLayoutScripts
  REFS Assembly-CSharp KorvaEngine)
add_dependencies(managed_TextLayoutBenchScripts managed_Assembly_CSharp)
korva_bench(TextLayoutBench ${CMAKE_SOURCE_DIR}/bench/TextLayoutBench.cpp LIBS PkgConfig::MONO)
add_dependencies(TextLayoutBench managed_TextLayoutBenchScripts)
target_compile_definitions(TextLayoutBench PRIVATE KORVA_MANAGED_DIR="${KORVA_MANAGED_DIR}")
