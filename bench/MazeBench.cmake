# Building a maze floor: the floor answer read and checked and the board
# built on the content kit's prefabs (anchors, covers, views, walls, the
# marker's first move) in the player, against instantiating the same pieces
# under the same parents without any set-up.
korva_bench(MazeBench ${CMAKE_SOURCE_DIR}/bench/MazeBench.cpp)
target_compile_definitions(MazeBench PRIVATE KORVA_PLAYER_PATH="$<TARGET_FILE:KorvaPlayer>"
  KORVA_SAMPLE_BUNDLE="${KORVA_SAMPLE_BUNDLE}" KORVA_DATA_BUILDER_EXE="$<TARGET_FILE:KorvaDataBuilder>"
  KORVA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  MAZE_PROBE_DLL="${CMAKE_BINARY_DIR}/Tests/Shell/MazeScripts/MazeProbe.dll")
add_dependencies(MazeBench KorvaPlayer korva_sample_bundle KorvaDataBuilder managed_ShellMazeProbe)
set_tests_properties(bench.MazeBench PROPERTIES ENVIRONMENT MESA_GLES_VERSION_OVERRIDE=2.0)
