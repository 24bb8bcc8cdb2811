# 500 animators evaluated per frame (both passes of the animator update) with
# their jobs on 1, 2 and 8 workers, against the same frame on one thread
# (every job run by the thread that submits it); the sample characters also
# with the two passes called apart, as the player loop calls them; and the
# frame on 8 workers alternated with the one-thread frame in one run.
korva_bench(AnimatorBench ${CMAKE_SOURCE_DIR}/bench/AnimatorBench.cpp LIBS korva_animation korva_kinvora korva_player
  korva_core)
target_sources(AnimatorBench PRIVATE ${CMAKE_SOURCE_DIR}/Tools/DataBuilder/SampleAvatars.cpp
  ${CMAKE_SOURCE_DIR}/Tools/DataBuilder/SampleCharacter.cpp)
find_package(ZLIB REQUIRED)
target_link_libraries(AnimatorBench PRIVATE ZLIB::ZLIB)
