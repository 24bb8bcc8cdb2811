# The chapter map opening in the player: the kit's chapter map over 3
# chapters of 30 stages (each chapter's page of nodes set up in turn) against
# instantiating the same 90 nodes without their set-up (the floor).
korva_bench(CampaignBench ${CMAKE_SOURCE_DIR}/bench/CampaignBench.cpp)
target_compile_definitions(CampaignBench PRIVATE KORVA_PLAYER_PATH="$<TARGET_FILE:KorvaPlayer>"
  KORVA_SAMPLE_BUNDLE="${KORVA_SAMPLE_BUNDLE}" KORVA_DATA_BUILDER_EXE="$<TARGET_FILE:KorvaDataBuilder>"
  KORVA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  CAMPAIGN_PROBE_DLL="${CMAKE_BINARY_DIR}/Tests/Shell/CampaignScripts/CampaignProbe.dll")
add_dependencies(CampaignBench KorvaPlayer korva_sample_bundle KorvaDataBuilder managed_ShellCampaignProbe)
set_tests_properties(bench.CampaignBench PROPERTIES ENVIRONMENT MESA_GLES_VERSION_OVERRIDE=2.0)
