# The loading screen's five tables of 1 MB in all, refreshed from the
# game-server peer in the player, against reading the same five files (the
# floor); a cold start to the home screen against one to the title (the
# floor).
korva_bench(LoginBench ${CMAKE_SOURCE_DIR}/bench/LoginBench.cpp LIBS)
target_compile_definitions(LoginBench PRIVATE KORVA_PLAYER_PATH="$<TARGET_FILE:KorvaPlayer>"
  KORVA_SAMPLE_BUNDLE="${KORVA_SAMPLE_BUNDLE}" KORVA_DATA_BUILDER_EXE="$<TARGET_FILE:KorvaDataBuilder>"
  KORVA_SAMPLE_DESCRIPTION="${CMAKE_SOURCE_DIR}/Tools/DataBuilder/SampleData.txt"
  KORVA_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KORVA_PYTHON="${Python3_EXECUTABLE} -S" KORVA_PROTOCOL_JSON="${KORVA_PROTOCOL_JSON}"
  KORVA_PEERS_TLS_DIR="${CMAKE_BINARY_DIR}/Peers/tls"
  LOGIN_PROBE_DLL="${CMAKE_BINARY_DIR}/Tests/Shell/LoginScripts/LoginProbe.dll")
add_dependencies(LoginBench KorvaPlayer korva_sample_bundle KorvaDataBuilder korva_protocol_tables managed_ShellLoginProbe)
set_tests_properties(bench.LoginBench PROPERTIES ENVIRONMENT MESA_GLES_VERSION_OVERRIDE=2.0)
