# A battle's frame time with the kit's effects (particles, frame animations,
# the hit card's jolt) against the same battle with them off, and the frames
# per event at speeds 1, 2 and 4.
korva_bench(BattleEffectsBench ${CMAKE_SOURCE_DIR}/bench/BattleEffectsBench.cpp)
target_compile_definitions(BattleEffectsBench PRIVATE KORVA_PLAYER_PATH="$<TARGET_FILE:KorvaPlayer>"
  KORVA_SAMPLE_BUNDLE="${KORVA_SAMPLE_BUNDLE}" KORVA_DATA_BUILDER_EXE="$<TARGET_FILE:KorvaDataBuilder>"
  KORVA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  BATTLE_PROBE_DLL="${CMAKE_BINARY_DIR}/Tests/Shell/BattleScripts/BattleProbe.dll")
add_dependencies(BattleEffectsBench KorvaPlayer korva_sample_bundle KorvaDataBuilder managed_ShellBattleProbe)
set_tests_properties(bench.BattleEffectsBench PROPERTIES ENVIRONMENT MESA_GLES_VERSION_OVERRIDE=2.0)
