# The battle replay: 2,000 events replayed on the content kit's battle screen
# with instant tweens (events per second, frames and managed heap growth per
# event) against walking the same log through the executor with no views.
korva_bench(BattleBench ${CMAKE_SOURCE_DIR}/bench/BattleBench.cpp)
target_compile_definitions(BattleBench PRIVATE KORVA_PLAYER_PATH="$<TARGET_FILE:KorvaPlayer>"
  KORVA_SAMPLE_BUNDLE="${KORVA_SAMPLE_BUNDLE}" KORVA_DATA_BUILDER_EXE="$<TARGET_FILE:KorvaDataBuilder>"
  KORVA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  BATTLE_PROBE_DLL="${CMAKE_BINARY_DIR}/Tests/Shell/BattleScripts/BattleProbe.dll")
add_dependencies(BattleBench KorvaPlayer korva_sample_bundle KorvaDataBuilder managed_ShellBattleProbe)
set_tests_properties(bench.BattleBench PROPERTIES ENVIRONMENT MESA_GLES_VERSION_OVERRIDE=2.0)
