# The game widgets: the game label's wrapping of 10k mixed Latin and
# ideographic characters with colour codes against the toolkit's plain line
# breaking of the same string (the floor); the banned-word mask of 200 chat
# lines against plain regular expressions of the same patterns compiled
# once; one frame of a 1,000-element recycling list while dragged against
# the same ten rows standing still.
korva_assembly(WidgetsBenchScripts OUTPUT_DIR ${KORVA_MANAGED_DIR} SOURCES_DIR ${CMAKE_SOURCE_DIR}/bench/WidgetsScripts
  REFS Assembly-CSharp-firstpass Assembly-CSharp KorvaEngine)
add_dependencies(managed_WidgetsBenchScripts managed_Assembly_CSharp)
korva_bench(WidgetsBench ${CMAKE_SOURCE_DIR}/bench/WidgetsBench.cpp LIBS PkgConfig::MONO)
add_dependencies(WidgetsBench managed_WidgetsBenchScripts)
target_compile_definitions(WidgetsBench PRIVATE KORVA_MANAGED_DIR="${KORVA_MANAGED_DIR}")
