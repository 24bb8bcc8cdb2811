# The friend list: 500 friends dragged for 600 frames over its ten recycled
# rows in the player, on the content kit's prefabs (99th-percentile and
# median recycling step, managed heap growth and rows refilled per frame,
# the frame's time) against the same ten rows standing still.
korva_bench(FriendsBench ${CMAKE_SOURCE_DIR}/bench/FriendsBench.cpp)
target_compile_definitions(FriendsBench PRIVATE KORVA_PLAYER_PATH="$<TARGET_FILE:KorvaPlayer>"
  KORVA_SAMPLE_BUNDLE="${KORVA_SAMPLE_BUNDLE}" KORVA_DATA_BUILDER_EXE="$<TARGET_FILE:KorvaDataBuilder>"
  KORVA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  FRIENDS_PROBE_DLL="${CMAKE_BINARY_DIR}/Tests/Shell/FriendsScripts/FriendsProbe.dll")
add_dependencies(FriendsBench KorvaPlayer korva_sample_bundle KorvaDataBuilder managed_ShellFriendsProbe)
set_tests_properties(bench.FriendsBench PROPERTIES ENVIRONMENT MESA_GLES_VERSION_OVERRIDE=2.0)
