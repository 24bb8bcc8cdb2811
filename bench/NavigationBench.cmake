# The navigation queries against an A* over the same polygon graph with
# Boost.Graph, and the crowd at 250, 1,000 and 2,000 agents on 0, 1 and 7
# workers.
find_package(Boost QUIET)
if(Boost_FOUND AND EXISTS ${Boost_INCLUDE_DIRS}/boost/graph/astar_search.hpp)
  korva_bench(NavigationBench ${CMAKE_SOURCE_DIR}/bench/NavigationBench.cpp LIBS korva_navigation korva_core Boost::headers)
endif()
