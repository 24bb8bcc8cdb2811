# The road through the game, headless: one player run of the road on a new
# playable world on each player, the player and, where built, its full-AOT
# twin, in alternated turns (its frames, wall time and time a frame, and its own frames
# on home and while its campaign battle plays), and one frame of
# the content kit's home screen and of its battle screen while a battle log
# plays, each against one frame of the sample level (1- and 61-frame runs of
# the sample bundle, as SampleFrameBench); and the road's opening (the title
# and the launch screen) ten times on each player, for the worst frames of
# the title and of the early popup burst in every run.
korva_bench(RoadBench ${CMAKE_SOURCE_DIR}/bench/RoadBench.cpp)
target_compile_definitions(RoadBench PRIVATE KORVA_PLAYER_PATH="$<TARGET_FILE:KorvaPlayer>"
  KORVA_SAMPLE_BUNDLE="${KORVA_SAMPLE_BUNDLE}" KORVA_GAME_BUNDLE="${KORVA_GAME_BUNDLE}"
  KORVA_DATA_BUILDER_EXE="$<TARGET_FILE:KorvaDataBuilder>" KORVA_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KORVA_PYTHON="${Python3_EXECUTABLE} -S"
  KORVA_PROTOCOL_JSON="${KORVA_PROTOCOL_JSON}" KORVA_GAME_DATA_BUNDLES="${CMAKE_BINARY_DIR}/GameData/bundles"
  BATTLE_PROBE_DLL="${CMAKE_BINARY_DIR}/Tests/Shell/BattleScripts/BattleProbe.dll")
add_dependencies(RoadBench KorvaPlayer korva_sample_bundle KorvaDataBuilder korva_protocol_tables korva_game_bundle
  managed_ShellBattleProbe)
set_tests_properties(bench.RoadBench PROPERTIES ENVIRONMENT MESA_GLES_VERSION_OVERRIDE=2.0 COST 60)
# The road is played on the full-AOT twin too, where the build has it, in
# turns with the player.
if(KORVA_FULL_AOT)
  target_compile_definitions(RoadBench PRIVATE KORVA_AOT_PLAYER_PATH="$<TARGET_FILE:KorvaPlayerAot>")
  add_dependencies(RoadBench KorvaPlayerAot)
endif()
# The frame stamps the road's player runs are measured by: a library the
# bench preloads into the player (bench/FrameStamps.cpp).
add_library(korva_frame_stamps SHARED ${CMAKE_SOURCE_DIR}/bench/FrameStamps.cpp)
target_link_libraries(korva_frame_stamps PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)
# The preload reaches every process of the road (its Python runner and the
# peers as well as the player), so in a sanitized build the library is built
# without the sanitizers: a process that is not sanitized cannot load their
# runtime, and a player built with the address sanitizer takes the plain
# library ahead of that runtime once told to (RoadBench.cpp,
# KORVA_FRAME_STAMPS_SANITIZED).
if(KORVA_SANITIZE OR KORVA_TSAN)
  foreach(property COMPILE_OPTIONS LINK_OPTIONS)
    get_target_property(options korva_frame_stamps ${property})
    if(options)
      list(FILTER options EXCLUDE REGEX "^-fsanitize")
      set_target_properties(korva_frame_stamps PROPERTIES ${property} "${options}")
    endif()
  endforeach()
endif()
if(KORVA_SANITIZE)
  target_compile_definitions(RoadBench PRIVATE KORVA_FRAME_STAMPS_SANITIZED=1)
endif()
add_dependencies(RoadBench korva_frame_stamps)
target_compile_definitions(RoadBench PRIVATE KORVA_FRAME_STAMPS_LIBRARY="$<TARGET_FILE:korva_frame_stamps>")
