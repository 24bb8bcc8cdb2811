korva_bench(MovieDecodeBench ${CMAKE_SOURCE_DIR}/bench/MovieDecodeBench.cpp LIBS korva_shell)
target_sources(MovieDecodeBench PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Shell/TestMovieClip.cpp)
