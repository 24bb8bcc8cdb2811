# Helpers shared by every folder of the project. Sources are collected by
# folder, so adding a file to an area needs no edit of any CMake list.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
include(GoogleTest)

pkg_check_modules(MONO REQUIRED IMPORTED_TARGET mono-2)
find_program(MCS_EXECUTABLE mcs REQUIRED)
find_program(MONO_EXECUTABLE mono REQUIRED)

# korva_area(<target> <folder> [DEPS lib...])
# One static library from every .cpp/.c below <folder>. An area without
# sources yet is an interface library so dependants can link it already.
function(korva_area target folder)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${A_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${A_DEPS})
  endif()
endfunction()

# korva_test(<target> <folder> [ONE_PROCESS] [LIBS lib...])
# One GoogleTest executable from every .cpp below Tests/<folder>, its tests
# registered with CTest one by one. ONE_PROCESS registers the executable as a
# single CTest test instead: for suites that start a process-wide runtime
# (the embedded managed runtime starts once per process), so it starts once
# per run rather than once per test case.
function(korva_test target folder)
  cmake_parse_arguments(T "ONE_PROCESS" "" "LIBS;PROPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Tests/${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${target} ${srcs})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${target} PRIVATE
    KORVA_TEST_FIXTURES="${CMAKE_SOURCE_DIR}/Tests/${folder}"
    KORVA_BUILD_DIR="${CMAKE_BINARY_DIR}")
  if(T_ONE_PROCESS)
    add_test(NAME ${target} COMMAND ${target})
    if(T_PROPS)
      set_tests_properties(${target} PROPERTIES ${T_PROPS})
    endif()
  else()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES ${T_PROPS})
  endif()
endfunction()

# korva_assembly(<name> OUTPUT_DIR <dir> SOURCES_DIR <dir> [REFS name...] [SYSREFS name...])
# Compiles every .cs below SOURCES_DIR with mcs into <dir>/<name>.dll.
# REFS are assemblies built by this project (they become dependencies).
function(korva_assembly name)
  cmake_parse_arguments(M "" "OUTPUT_DIR;SOURCES_DIR;TARGET" "REFS;SYSREFS;FLAGS" ${ARGN})
  file(GLOB_RECURSE cs CONFIGURE_DEPENDS ${M_SOURCES_DIR}/*.cs)
  set(out ${M_OUTPUT_DIR}/${name}.dll)
  set(refargs)
  set(refdeps)
  foreach(r ${M_REFS})
    list(APPEND refargs -r:${M_OUTPUT_DIR}/${r}.dll)
    list(APPEND refdeps ${M_OUTPUT_DIR}/${r}.dll)
  endforeach()
  foreach(r ${M_SYSREFS})
    list(APPEND refargs -r:${r})
  endforeach()
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${M_OUTPUT_DIR}
    COMMAND ${MCS_EXECUTABLE} -nologo -langversion:7.2 -target:library -debug -optimize+
            -warn:4 -nowarn:1591 ${M_FLAGS} ${refargs} -out:${out} ${cs}
    DEPENDS ${cs} ${refdeps}
    COMMENT "mcs ${name}.dll"
    VERBATIM)
  if(M_TARGET)
    set(tgt ${M_TARGET})
  else()
    set(tgt managed_${name})
  endif()
  string(REPLACE "-" "_" tgt ${tgt})
  add_custom_target(${tgt} ALL DEPENDS ${out})
endfunction()
