# The game services: a request with a 64 KB answer through the requester in
# the player against a bare libcurl fetch of the same answer (the floor), and
# a screen opened from a bundle through the screen stack against
# instantiating its prefab.
korva_bench(ServicesBench ${CMAKE_SOURCE_DIR}/bench/ServicesBench.cpp LIBS PkgConfig::CURL)
target_compile_definitions(ServicesBench PRIVATE KORVA_PLAYER_PATH="$<TARGET_FILE:KorvaPlayer>"
  KORVA_SAMPLE_BUNDLE="${KORVA_SAMPLE_BUNDLE}" KORVA_DATA_BUILDER_EXE="$<TARGET_FILE:KorvaDataBuilder>"
  KORVA_SAMPLE_DESCRIPTION="${CMAKE_SOURCE_DIR}/Tools/DataBuilder/SampleData.txt"
  KORVA_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KORVA_PYTHON="${Python3_EXECUTABLE} -S" KORVA_PROTOCOL_JSON="${KORVA_PROTOCOL_JSON}"
  KORVA_PEERS_TLS_DIR="${CMAKE_BINARY_DIR}/Peers/tls"
  SERVICES_PROBE_DLL="${CMAKE_BINARY_DIR}/Tests/Shell/ServicesScripts/ServicesProbe.dll")
add_dependencies(ServicesBench KorvaPlayer korva_sample_bundle KorvaDataBuilder korva_protocol_tables managed_ShellServicesProbe)
set_tests_properties(bench.ServicesBench PROPERTIES ENVIRONMENT MESA_GLES_VERSION_OVERRIDE=2.0)
