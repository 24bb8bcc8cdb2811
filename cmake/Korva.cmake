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

# Paths on compile lines: test and benchmark sources name fixture folders,
# built assemblies and executables by absolute path (KORVA_TEST_FIXTURES,
# KORVA_PLAYER_EXE, ...). Given as -D on the compile line they make every
# object of the target differ between two clones at different places, so the
# compiler cache, which maps paths below its base folder to relative ones,
# could not reuse them. Once every folder is read, each such definition of a
# registered target moves into two generated files of the target's own: a
# header, included first in each of its sources, that declares the path and
# defines the name as it (the same in every clone), and one source that holds
# the path. A path is then a const char array: concatenate it as
# std::string(KORVA_X) + "...", not as a string literal.
function(korva_paths_off_compile_lines target)
  set_property(GLOBAL APPEND PROPERTY KORVA_PATH_TARGETS ${target})
endfunction()

function(korva_move_paths_off_compile_lines)
  get_property(targets GLOBAL PROPERTY KORVA_PATH_TARGETS)
  foreach(target ${targets})
    get_target_property(definitions ${target} COMPILE_DEFINITIONS)
    if(NOT definitions)
      continue()
    endif()
    get_target_property(bindir ${target} BINARY_DIR)
    set(dir ${bindir}/${target}.paths)
    set(kept)
    set(header "// Generated: the paths this target's sources name (defined in KorvaPaths.cpp).\n#pragma once\n")
    set(source "// Generated: the paths this target's sources name.\n#include \"KorvaPaths.h\"\n")
    set(moved 0)
    set(moved_names)
    foreach(definition ${definitions})
      set(name)
      set(value)
      if(definition MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=\"(.*)\"$")
        set(name ${CMAKE_MATCH_1})
        set(value "${CMAKE_MATCH_2}")
      endif()
      if(name AND name IN_LIST moved_names)
        continue()
      endif()
      if(name AND (value MATCHES "^/" OR value MATCHES "^\\$<"))
        list(APPEND moved_names ${name})
        string(APPEND header "extern const char korva_path_${name}[];\n#define ${name} korva_path_${name}\n")
        string(APPEND source "extern const char korva_path_${name}[] = \"${value}\";\n")
        set(moved 1)
      else()
        list(APPEND kept "${definition}")
      endif()
    endforeach()
    if(NOT moved)
      continue()
    endif()
    file(GENERATE OUTPUT ${dir}/KorvaPaths.h CONTENT "${header}")
    file(GENERATE OUTPUT ${dir}/KorvaPaths.cpp CONTENT "${source}")
    set_property(TARGET ${target} PROPERTY COMPILE_DEFINITIONS "${kept}")
    target_sources(${target} PRIVATE ${dir}/KorvaPaths.cpp)
    target_include_directories(${target} PRIVATE ${dir})
    target_compile_options(${target} PRIVATE -include KorvaPaths.h)
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL korva_move_paths_off_compile_lines)

# Batched compilation (KORVA_BATCH_BUILD, on by default): once every folder
# is read, the C++ and C sources of each library and executable are
# compiled in batches of KORVA_BATCH_SIZE, each batch one generated
# source that includes its files in order. Headers, the standard library's
# and GoogleTest's above all, are then parsed once per batch instead of once
# per file, which is most of a file's compile. CMake's own UNITY_BUILD
# includes each file by its absolute path, so a batch would differ between
# two clones and miss the compiler cache; these batches name each file
# relative to the source root (an include folder of every target), the same
# in every clone.
# A file joins no batch when it sets SKIP_UNITY_BUILD_INCLUSION, has options,
# definitions or include folders of its own, lies outside the source tree
# (generated and system sources) or is a target's only source. Files of one
# batch share one translation unit: file-static names and names in
# anonymous namespaces must not repeat within a target's folder, and a
# `using namespace` or macro of one file reaches the files after it. Turn it
# off (-DKORVA_BATCH_BUILD=OFF) for errors that name a single file.
function(korva_batch_source_batchable target file out)
  set(${out} FALSE PARENT_SCOPE)
  string(FIND "${file}" "${CMAKE_SOURCE_DIR}/" in_source)
  string(FIND "${file}" "${CMAKE_BINARY_DIR}/" in_build)
  if(NOT in_source EQUAL 0 OR in_build EQUAL 0)
    return()
  endif()
  foreach(property SKIP_UNITY_BUILD_INCLUSION HEADER_FILE_ONLY EXTERNAL_OBJECT GENERATED COMPILE_OPTIONS
                   COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
    get_source_file_property(value ${file} TARGET_DIRECTORY ${target} ${property})
    if(value)
      return()
    endif()
  endforeach()
  set(${out} TRUE PARENT_SCOPE)
endfunction()

function(korva_batch_target target)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
    return()
  endif()
  get_target_property(imported ${target} IMPORTED)
  get_target_property(sources ${target} SOURCES)
  if(imported OR NOT sources)
    return()
  endif()
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(kept)
  set(cxx)
  set(c)
  foreach(source ${sources})
    set(file ${source})
    if(NOT file MATCHES "^\\$<" AND NOT IS_ABSOLUTE ${file})
      set(file ${source_dir}/${file})
    endif()
    set(batchable FALSE)
    if(file MATCHES "\\.(cpp|c)$" AND NOT file MATCHES "^\\$<")
      korva_batch_source_batchable(${target} ${file} batchable)
    endif()
    if(NOT batchable)
      list(APPEND kept ${source})
    elseif(file MATCHES "\\.cpp$")
      list(APPEND cxx ${file})
    else()
      list(APPEND c ${file})
    endif()
  endforeach()
  # A target may take batches of its own size (korva_test: test sources).
  get_target_property(batch_size ${target} KORVA_BATCH_SIZE)
  if(NOT batch_size)
    set(batch_size ${KORVA_BATCH_SIZE})
  endif()
  set(dir ${binary_dir}/${target}.batches)
  set(batches)
  foreach(language cxx c)
    set(files ${${language}})
    list(LENGTH files count)
    if(count LESS 2)
      list(APPEND kept ${files})
      continue()
    endif()
    set(extension cpp)
    if(language STREQUAL "c")
      set(extension c)
    endif()
    set(index 0)
    set(in_batch 0)
    set(content)
    foreach(file ${files})
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${file})
      string(APPEND content "#include \"${relative}\"\n")
      math(EXPR in_batch "${in_batch} + 1")
      if(in_batch EQUAL batch_size)
        set(batch ${dir}/batch${index}.${extension})
        file(GENERATE OUTPUT ${batch} CONTENT "// Generated: one batch of ${target}'s sources.\n${content}")
        list(APPEND batches ${batch})
        math(EXPR index "${index} + 1")
        set(in_batch 0)
        set(content)
      endif()
    endforeach()
    if(in_batch GREATER 0)
      set(batch ${dir}/batch${index}.${extension})
      file(GENERATE OUTPUT ${batch} CONTENT "// Generated: one batch of ${target}'s sources.\n${content}")
      list(APPEND batches ${batch})
    endif()
  endforeach()
  if(NOT batches)
    return()
  endif()
  # A test fixture in an anonymous namespace of one source is, in a batch,
  # a member of types of the other sources: GCC warns for each one although
  # nothing is shared across files.
  foreach(batch ${batches})
    if(batch MATCHES "\\.cpp$" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      set_source_files_properties(${batch} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES SOURCES "${kept};${batches}")
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

function(korva_batch_directory dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    korva_batch_target(${target})
  endforeach()
  get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(child ${children})
    korva_batch_directory(${child})
  endforeach()
endfunction()

function(korva_batches)
  if(KORVA_BATCH_BUILD)
    korva_batch_directory(${CMAKE_SOURCE_DIR})
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL korva_batches)

# Precompiled headers (KORVA_PCH, on by default with GCC): the test and
# benchmark sources each include GoogleTest's or the benchmark library's
# header and many of the same standard headers, which parsed from text cost
# some 0.7-1 s of every file's (or batch's) compile and read from a
# precompiled header about 0.1 s.
# korva_pch_helper(<name> HEADERS <header>... [LIBS lib...] [OPTIONS option...])
# builds the precompiled header of HEADERS with a helper executable of its
# own, whose compile options are those of the sources that read it (GCC
# takes a precompiled header only where the options and the macros they
# define match): the build's, line tables only, -pthread (which the targets
# that link the managed runtime get from it) and OPTIONS.
# korva_use_pch(<target> <helper>) gives it to every source of <target> as
# the first -include, before the header of paths
# (korva_paths_off_compile_lines), which CMake's own precompiled header option
# would come after: the target's sources then see the helper's headers
# included first. The compiler cache caches sources read with a precompiled
# header only with the sloppiness of korva_pch_launcher (the header's macros
# and time stamps are not compared; its bytes are).
option(KORVA_PCH "Compile test and benchmark sources with a precompiled header of their common headers" ON)
function(korva_pch_launcher out)
  set(launcher)
  if(CCACHE_PROGRAM)
    set(launcher ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros ${CCACHE_PROGRAM})
  endif()
  set(${out} "${launcher}" PARENT_SCOPE)
endfunction()

function(korva_pch_helper name)
  cmake_parse_arguments(P "" "" "HEADERS;LIBS;OPTIONS" ${ARGN})
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp CONTENT "int main() { return 0; }\n")
  add_executable(${name} ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE ${P_LIBS} Threads::Threads)
  korva_line_tables_only(${name})
  target_compile_options(${name} PRIVATE -pthread ${P_OPTIONS})
  target_precompile_headers(${name} PRIVATE ${P_HEADERS})
  # Named relative to the build folder, where every compile runs (GCC looks
  # for an -include file in the working folder first), so that compile lines
  # are the same in every build folder for the compiler cache.
  file(RELATIVE_PATH header ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${name}.dir/cmake_pch.hxx)
  set_target_properties(${name} PROPERTIES KORVA_PCH_HEADER ${header})
  korva_pch_launcher(launcher)
  if(launcher)
    set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER "${launcher}")
  endif()
endfunction()

function(korva_use_pch target helper)
  get_target_property(header ${helper} KORVA_PCH_HEADER)
  get_target_property(options ${target} COMPILE_OPTIONS)
  if(NOT options)
    set(options)
  endif()
  set_target_properties(${target} PROPERTIES COMPILE_OPTIONS "-pthread;-Winvalid-pch;SHELL:-include ${header};${options}")
  add_dependencies(${target} ${helper})
  korva_pch_launcher(launcher)
  if(launcher)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "${launcher}")
  endif()
endfunction()

# korva_line_tables_only(<target>)
# The target's own sources carry line tables only (-g1) where the build asks
# for debug information: failures and backtraces still name files and lines,
# and their compile takes about 40% less time than with full debug
# information. For test and benchmark sources, whatever KORVA_FULL_DEBUG_INFO
# gives the engine's libraries and the player.
function(korva_line_tables_only target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Debug>:-g1>)
endfunction()

# korva_test(<target> <folder> [ONE_PROCESS] [GLES2] [EXCLUDE <suite>...]
#            [SHARED_SUITES <suite>...] [LIBS lib...] [PROPS ...])
# One GoogleTest executable from every .cpp below Tests/<folder>, its tests
# registered with CTest suite by suite (see below), but for the suites
# EXCLUDE names (tests registered elsewhere) and SHARED_SUITES names: each of
# those is one CTest test, "<target>.<suite>", that starts early, so a suite
# that sets up something costly once for all its tests (a player run) does
# it once, and a suite that waits long does not run on alone at the end of
# a run. ONE_PROCESS registers the
# executable as a single CTest test instead: for suites that start a
# process-wide runtime (the embedded managed runtime starts once per
# process), so it starts once per run rather than once per test case.
# Every executable registered suite by suite is also run whole once, as the
# CTest test "<target>.whole" (label whole), less the WHOLE_APART tests and
# the CHILD_PROCESS_SUITES: suites whose tests only run the player (or
# another program) in processes of their own and check what it did, so they
# neither rely on nor leave any state in the test process; run whole they
# would only repeat their own runs. CHILD_PROCESS_TESTS names single tests
# ("<suite>.<test>") of that kind in a suite whose other tests run in the
# test process: each is registered alone and stays out of the whole run,
# and the rest of its suite runs as one test and whole as before.
# GLES2: the executable asks Mesa for an OpenGL ES 2.0 context itself
# (Tests/GLES2Environment.cpp), however it is started.
# TEST_PROPS gives single tests registered test by test further properties:
# entries "<regex>|<property>|<value>", the regex over "<suite>.<test>"; a
# FIXTURES_ property's value is added to what the test has (PROPS may set
# one for every test), any other property is set.
function(korva_test target folder)
  cmake_parse_arguments(T "ONE_PROCESS;GLES2" ""
    "EXCLUDE;SHARED_SUITES;WHOLE_APART;CHILD_PROCESS_SUITES;CHILD_PROCESS_TESTS;LIBS;PROPS;TEST_PROPS"
    ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Tests/${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  if(T_GLES2)
    list(APPEND srcs ${CMAKE_SOURCE_DIR}/Tests/GLES2Environment.cpp)
  endif()
  add_executable(${target} ${srcs})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  set_property(GLOBAL APPEND PROPERTY KORVA_TEST_TARGETS ${target})
  korva_line_tables_only(${target})
  # Test sources go in larger batches than the engine's: a test file is
  # mostly GoogleTest's and the engine's headers and their templates, parsed
  # once per batch, and unoptimised little else; sixteen files a batch
  # compile in about 25% less time than two batches of eight, thirty-two in
  # about 17% less than two of sixteen.
  set_target_properties(${target} PROPERTIES KORVA_BATCH_SIZE ${KORVA_TEST_BATCH_SIZE})
  # Test code is compiled for a quick build, not for speed: unoptimised
  # (-O0), a batch of test files compiles in 10-35% less time than at -Og
  # (about 40% of -O2's), and the test processes' own code (set-up and
  # checks) costs a few seconds of the suite's time either way. The engine
  # under test keeps the build's optimisation (the libraries are compiled
  # once, for the player), and so do benchmarks that time engine code.
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-O0>)
  korva_paths_off_compile_lines(${target})
  target_compile_definitions(${target} PRIVATE
    KORVA_TEST_FIXTURES="${CMAKE_SOURCE_DIR}/Tests/${folder}"
    KORVA_BUILD_DIR="${CMAKE_BINARY_DIR}")
  # The executables of the sanitizers' quick runs (KORVA_ASAN_SUBSET,
  # KORVA_TSAN_SUBSET) label their tests asan or tsan (scripts/sanitize).
  set(labels)
  if(target IN_LIST KORVA_ASAN_SUBSET)
    list(APPEND labels asan)
  endif()
  if(target IN_LIST KORVA_TSAN_SUBSET)
    list(APPEND labels tsan)
  endif()
  if(T_ONE_PROCESS)
    add_test(NAME ${target} COMMAND ${target})
    if(T_PROPS)
      set_tests_properties(${target} PROPERTIES ${T_PROPS})
    endif()
    # The reason for each is given where KORVA_TSAN_UNRUN is set.
    if(KORVA_TSAN AND target IN_LIST KORVA_TSAN_UNRUN)
      set_tests_properties(${target} PROPERTIES DISABLED TRUE)
    endif()
    if(labels)
      set_tests_properties(${target} PROPERTIES LABELS "${labels}")
    endif()
  else()
    # Each suite is one CTest test, "<target>.<suite>", run in a process of
    # its own: a test process's start (the GL context, the engine's static
    # services) costs more than most tests, so one per test would spend most
    # of the run starting processes. The suites that only run players of
    # their own (CHILD_PROCESS_SUITES, but for the SHARED_SUITES among them)
    # are registered test by test, so that their player runs go in
    # parallel, and so are the WHOLE_APART and CHILD_PROCESS_TESTS tests,
    # which their suite's run leaves out. The listing is read when CTest runs (the executable's
    # suites are known only once it is built).
    set(per_test ${T_CHILD_PROCESS_SUITES})
    if(T_SHARED_SUITES)
      list(REMOVE_ITEM per_test ${T_SHARED_SUITES})
    endif()
    set(suites_include ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
    file(GENERATE OUTPUT ${suites_include} CONTENT "set(KORVA_TEST_EXE [==[$<TARGET_FILE:${target}>]==])
set(KORVA_TEST_TARGET [==[${target}]==])
set(KORVA_TEST_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(KORVA_SKIP_SUITES [==[${T_EXCLUDE};${T_SHARED_SUITES}]==])
set(KORVA_PER_TEST_SUITES [==[${per_test}]==])
set(KORVA_APART_TESTS [==[${T_WHOLE_APART};${T_CHILD_PROCESS_TESTS}]==])
set(KORVA_CHILD_PROCESS_TESTS [==[${T_CHILD_PROCESS_TESTS}]==])
set(KORVA_TEST_PROPS [==[${T_PROPS}]==])
set(KORVA_SINGLE_TEST_PROPS [==[${T_TEST_PROPS}]==])
set(KORVA_TEST_LABELS [==[${labels}]==])
include([==[${CMAKE_SOURCE_DIR}/cmake/KorvaSuiteTests.cmake]==])
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${suites_include})
    # The executable run whole, once: each test sets up what it relies on,
    # so none may depend on what another left in the same process.
    # WHOLE_APART names single tests known to depend on what another left
    # (each is a fault to mend): the whole run leaves them out, and they
    # still run alone as every other test does.
    set(whole_filter)
    set(whole_apart ${T_WHOLE_APART} ${T_CHILD_PROCESS_TESTS})
    foreach(suite ${T_CHILD_PROCESS_SUITES})
      list(APPEND whole_apart ${suite}.*)
    endforeach()
    if(whole_apart)
      list(JOIN whole_apart ":" whole_apart)
      set(whole_filter --gtest_filter=-${whole_apart})
    endif()
    add_test(NAME ${target}.whole COMMAND ${target} ${whole_filter})
    # A whole run takes as long as many single tests: with a cost it starts
    # among the first, so that on few cores it does not run on alone at the
    # end (a fresh build folder has no timings of earlier runs to go by).
    set(whole_labels whole ${labels})
    set_tests_properties(${target}.whole PROPERTIES LABELS "${whole_labels}" COST 100 ${T_PROPS})
    foreach(suite ${T_SHARED_SUITES})
      add_test(NAME ${target}.${suite} COMMAND ${target} --gtest_filter=${suite}.*)
      set_tests_properties(${target}.${suite} PROPERTIES COST 50 ${T_PROPS})
      if(labels)
        set_tests_properties(${target}.${suite} PROPERTIES LABELS "${labels}")
      endif()
    endforeach()
  endif()
endfunction()

# korva_assembly(<name> OUTPUT_DIR <dir> SOURCES_DIR <dir> [REFS name...] [SYSREFS name...]
#                [GENERATED file.cs...])
# Compiles every .cs below SOURCES_DIR, and the GENERATED sources (outputs of
# custom commands), with mcs into <dir>/<name>.dll.
# REFS are assemblies built by this project (they become dependencies).
function(korva_assembly name)
  cmake_parse_arguments(M "" "OUTPUT_DIR;SOURCES_DIR;TARGET" "REFS;SYSREFS;FLAGS;GENERATED" ${ARGN})
  file(GLOB_RECURSE cs CONFIGURE_DEPENDS ${M_SOURCES_DIR}/*.cs)
  list(APPEND cs ${M_GENERATED})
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
  # An assembly of this build referenced by its full path in the flags is a
  # file dependency too, so a changed reference recompiles this one (the
  # target order alone would keep a stale assembly built against members
  # that are gone).
  foreach(f ${M_FLAGS})
    if(f MATCHES "^-r:(${CMAKE_BINARY_DIR}/.*)$")
      list(APPEND refdeps ${CMAKE_MATCH_1})
    endif()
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

# korva_full_aot(<target> ASSEMBLIES <dll path>... [DEPENDS <target>...])
# (A module is named after its file without the last extension: I18N.CJK.dll
# is the module I18N.CJK.)
# Ahead-of-time compiles each assembly with Mono's full static AOT (with
# debug information, so traces of compiled code name files and lines) into an
# object file linked into <target>, and adds a generated source with:
#   - KorvaLinkedAotModules(count): the linked modules, (assembly name, the
#     information record its image exports), in the order given;
#   - KorvaRegisterAotModules(): registers every one of them with the runtime
#     in that order and switches the runtime to AOT-only mode (no JIT).
# Either is used before the runtime starts. Assemblies are found beside each
# other, then in Mono's own folder. Each object's header is corrected after
# compiling (cmake/AotImageHeader.cs): without that the runtime cannot find
# the last methods of an assembly that declares internal calls.
# An assembly's module is compiled once per build tree (in build/aot/) and
# linked into every target that names it: the full-AOT player and the
# full-AOT scripting tests share the core library's.
# The class library's assemblies of KORVA_AOT_MARKED_ASSEMBLIES are compiled
# from copies in build/aot/assemblies/ whose native callbacks are marked for
# the AOT compiler (cmake/AotNativeCallbacks.cs: unmarked, the desktop
# library's TLS handshake calls back into methods that have no compiled
# wrapper), and every module is compiled against those copies. Each
# executable lists them (KorvaAotAssemblyFiles) and loads them in place of
# the class library's own (Classes/RegisterMonoModules.cpp), whether or not
# it links their modules: the modules compiled against a copy need it.
set(KORVA_AOT_MARKED_ASSEMBLIES System)
# The command that compiles one of the build's small C# tools,
# cmake/<name>.cs, into build/cmake/<name>.exe, with the assemblies it
# references (ARGN).
function(korva_aot_tool_command name)
  set(tool ${CMAKE_BINARY_DIR}/cmake/${name}.exe)
  set(refs)
  foreach(ref ${ARGN})
    list(APPEND refs -r:${ref})
  endforeach()
  add_custom_command(OUTPUT ${tool}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/cmake
    COMMAND ${MCS_EXECUTABLE} -nologo ${refs} -out:${tool} ${CMAKE_SOURCE_DIR}/cmake/${name}.cs
    DEPENDS ${CMAKE_SOURCE_DIR}/cmake/${name}.cs
    COMMENT "C# ${name}.exe"
    VERBATIM)
endfunction()
function(korva_full_aot target)
  cmake_parse_arguments(A "" "" "ASSEMBLIES;DEPENDS" ${ARGN})
  set(aotdir ${CMAKE_BINARY_DIR}/aot)
  set(markeddir ${aotdir}/assemblies)
  set(marked_files)
  set(file_entries "")
  foreach(name ${KORVA_AOT_MARKED_ASSEMBLIES})
    set(copy ${markeddir}/${name}.dll)
    list(APPEND marked_files ${copy})
    string(APPEND file_entries "    {\"${name}\", \"${copy}\"},\n")
  endforeach()
  get_property(have_marked GLOBAL PROPERTY KORVA_AOT_MARKED_COPIES)
  if(NOT have_marked)
    set_property(GLOBAL PROPERTY KORVA_AOT_MARKED_COPIES ON)
    set(callbacktool ${CMAKE_BINARY_DIR}/cmake/AotNativeCallbacks.exe)
    # The assembly reader of the runtime's own tools (installed with it), its
    # newest version.
    file(GLOB cecil_dlls /usr/lib/mono/gac/Mono.Cecil/*/Mono.Cecil.dll)
    if(NOT cecil_dlls)
      message(FATAL_ERROR "korva_full_aot: Mono.Cecil.dll, installed with mono-devel, is not in /usr/lib/mono/gac")
    endif()
    list(SORT cecil_dlls COMPARE NATURAL ORDER DESCENDING)
    list(GET cecil_dlls 0 KORVA_CECIL_DLL)
    korva_aot_tool_command(AotNativeCallbacks ${KORVA_CECIL_DLL})
    set(mark_commands COMMAND ${CMAKE_COMMAND} -E make_directory ${markeddir})
    set(originals)
    foreach(name ${KORVA_AOT_MARKED_ASSEMBLIES})
      list(APPEND mark_commands COMMAND ${MONO_EXECUTABLE} ${callbacktool} /usr/lib/mono/4.5/${name}.dll
        ${markeddir}/${name}.dll)
      list(APPEND originals /usr/lib/mono/4.5/${name}.dll)
    endforeach()
    add_custom_command(OUTPUT ${marked_files}
      ${mark_commands}
      DEPENDS ${callbacktool} ${originals}
      COMMENT "class library copies with marked native callbacks"
      VERBATIM)
    add_custom_target(korva_aot_marked_assemblies DEPENDS ${marked_files})
  endif()
  add_dependencies(${target} korva_aot_marked_assemblies)
  set(headertool ${CMAKE_BINARY_DIR}/cmake/AotImageHeader.exe)
  get_property(have_headertool GLOBAL PROPERTY KORVA_AOT_IMAGE_HEADER_TOOL)
  if(NOT have_headertool)
    set_property(GLOBAL PROPERTY KORVA_AOT_IMAGE_HEADER_TOOL ON)
    korva_aot_tool_command(AotImageHeader)
    add_custom_target(korva_aot_image_header DEPENDS ${headertool})
  endif()
  set(objects)
  set(declarations "")
  set(entries "")
  set(monopath "/usr/lib/mono/4.5:/usr/lib/mono/4.5/Facades")
  set(system_dlls)
  foreach(dll ${A_ASSEMBLIES})
    get_filename_component(dir ${dll} DIRECTORY)
    set(monopath "${dir}:${monopath}")
    string(FIND "${dll}" "${CMAKE_BINARY_DIR}/" in_build)
    if(NOT in_build EQUAL 0)
      list(APPEND system_dlls ${dll})
    endif()
  endforeach()
  # The class library's copies are found ahead of every other folder.
  set(monopath "${markeddir}:${monopath}")
  # Every copy of this call's class library assemblies, which each module is
  # compiled against.
  set(class_copies ${marked_files})
  foreach(dll ${system_dlls})
    get_filename_component(name ${dll} NAME_WLE)
    if(NOT name STREQUAL "mscorlib")
      list(APPEND class_copies ${markeddir}/${name}.dll)
    endif()
  endforeach()
  list(REMOVE_DUPLICATES class_copies)
  foreach(dll ${A_ASSEMBLIES})
    get_filename_component(name ${dll} NAME_WLE)
    string(MAKE_C_IDENTIFIER ${name} symbol)
    set(object ${aotdir}/${name}.o)
    set(source_dll ${dll})
    if(name IN_LIST KORVA_AOT_MARKED_ASSEMBLIES)
      set(source_dll ${markeddir}/${name}.dll)
    elseif(dll IN_LIST system_dlls AND NOT name STREQUAL "mscorlib")
      # The class library's other assemblies are compiled from plain copies
      # beside the marked ones: from their own folder they would be compiled
      # against the library's unmarked files, not the copies the runtime loads.
      set(source_dll ${markeddir}/${name}.dll)
      get_property(have_copy GLOBAL PROPERTY KORVA_AOT_COPY_${symbol})
      if(NOT have_copy)
        set_property(GLOBAL PROPERTY KORVA_AOT_COPY_${symbol} ON)
        add_custom_command(OUTPUT ${source_dll}
          COMMAND ${CMAKE_COMMAND} -E make_directory ${markeddir}
          COMMAND ${CMAKE_COMMAND} -E copy ${dll} ${source_dll}
          DEPENDS ${dll}
          VERBATIM)
      endif()
    endif()
    get_property(module_target GLOBAL PROPERTY KORVA_AOT_MODULE_${symbol})
    if(NOT module_target)
      # A module records the assemblies it was compiled against: it is
      # compiled again when any of them changes. The system's assemblies
      # are compiled against each other only.
      if(dll IN_LIST system_dlls)
        set(inputs ${system_dlls})
        set(deps)
      else()
        set(inputs ${A_ASSEMBLIES})
        set(deps ${A_DEPENDS})
      endif()
      add_custom_command(OUTPUT ${object}
        # The compiler's assembly text goes to a folder of the module's own,
        # removed afterwards: by default it is left behind in /tmp (about
        # 100 MB for the core library on every compile).
        COMMAND ${CMAKE_COMMAND} -E make_directory ${aotdir}/${name}.tmp
        COMMAND ${CMAKE_COMMAND} -E env MONO_PATH=${monopath} MONO_THREADS_SUSPEND=preemptive
                ${MONO_EXECUTABLE} --debug --aot=full,static,ntrampolines=16384,temp-path=${aotdir}/${name}.tmp,outfile=${object} ${source_dll} > ${aotdir}/${name}.log
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${aotdir}/${name}.tmp
        COMMAND ${MONO_EXECUTABLE} ${headertool} ${source_dll} ${object}
        DEPENDS ${inputs} ${class_copies} korva_aot_image_header korva_aot_marked_assemblies ${deps}
        COMMENT "full AOT ${name}"
        VERBATIM)
      set(module_target korva_aot_${symbol})
      add_custom_target(${module_target} DEPENDS ${object})
      set_property(GLOBAL PROPERTY KORVA_AOT_MODULE_${symbol} ${module_target})
    endif()
    add_dependencies(${target} ${module_target})
    list(APPEND objects ${object})
    string(APPEND declarations "extern void* mono_aot_module_${symbol}_info;\n")
    string(APPEND entries "    {\"${name}\", &mono_aot_module_${symbol}_info},\n")
  endforeach()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}.aot/KorvaAotModules.c)
  file(WRITE ${source}.in
"/* Generated: the full-AOT modules linked into this executable. */
#include <stdio.h>
#include <string.h>

#include <mono/jit/jit.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/image.h>

#include \"Classes/RegisterMonoModulesAot.h\"

${declarations}
static const KorvaAotModule kModules[] = {
${entries}};

const KorvaAotModule* KorvaLinkedAotModules(int* count)
{
    *count = (int)(sizeof(kModules) / sizeof(kModules[0]));
    return kModules;
}

/* The class library's copies with marked native callbacks, which every
 * module was compiled against: (assembly name, file). */
static const char* const kAssemblyFiles[][2] = {
${file_entries}};

/* Finds a copy when the runtime looks for its assembly by name, ahead of its
 * own search (which goes to the class library's folder): against the
 * library's own file the modules compiled against the copy are refused
 * (another module id) and nothing of them runs. Once loaded, the copy is what
 * every later search finds. */
static MonoAssembly* FindAssemblyFile(MonoAssemblyName* name, void* data)
{
    /* Per thread: a thread's own open looks for the name again. */
    static __thread int opening = 0;
    const char* wanted = mono_assembly_name_get_name(name);
    (void)data;
    if (opening || !wanted)
        return NULL;
    for (unsigned i = 0; i < sizeof(kAssemblyFiles) / sizeof(kAssemblyFiles[0]); ++i)
        if (strcmp(kAssemblyFiles[i][0], wanted) == 0)
        {
            MonoImageOpenStatus status = MONO_IMAGE_OK;
            MonoAssembly* assembly;
            /* Opening the file searches for the name again. */
            opening = 1;
            assembly = mono_assembly_open_full(kAssemblyFiles[i][1], &status, 0);
            opening = 0;
            if (!assembly)
                fprintf(stderr, \"The class library copy %s does not load: %s\\n\", kAssemblyFiles[i][1],
                        mono_image_strerror(status));
            return assembly;
        }
    return NULL;
}

void KorvaLoadAotAssemblyFiles(void)
{
    mono_install_assembly_search_hook(FindAssemblyFile, NULL);
}

void KorvaRegisterAotModules(void)
{
    for (unsigned i = 0; i < sizeof(kModules) / sizeof(kModules[0]); ++i)
        mono_aot_register_module((void**)*kModules[i].info);
    KorvaLoadAotAssemblyFiles();
    mono_jit_set_aot_mode(MONO_AOT_MODE_FULL);
}
")
  configure_file(${source}.in ${source} COPYONLY)
  target_sources(${target} PRIVATE ${source} ${objects})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  set_source_files_properties(${objects} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  target_link_options(${target} PRIVATE -no-pie)
endfunction()

# korva_full_aot_twin(<twin> <executable> ASSEMBLIES <dll path>... [DEPENDS <target>...])
# A second executable from the same object files as <executable>, linked
# with the same libraries and options, with the assemblies' full-AOT modules
# linked in (korva_full_aot): it runs without the JIT. Nothing is compiled
# again for it but the list of its modules, so the engine is built once for
# both.
function(korva_full_aot_twin twin executable)
  add_executable(${twin} $<TARGET_OBJECTS:${executable}>)
  foreach(property LINK_LIBRARIES LINK_OPTIONS ENABLE_EXPORTS)
    get_target_property(value ${executable} ${property})
    if(value)
      set_target_properties(${twin} PROPERTIES ${property} "${value}")
    endif()
  endforeach()
  # The original's own dependencies (assemblies, data) come first.
  add_dependencies(${twin} ${executable})
  korva_full_aot(${twin} ${ARGN})
endfunction()

# korva_peers_checked(): every test of the calling folder requires the
# fixture peers_left, whose cleanup test peers.none_left (Tests/Peers) runs
# after all of them, however they ended, and fails when a peer of this
# build tree is still running. For folders whose tests may start peers.
function(korva_peers_checked)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(t ${tests})
    if(NOT t STREQUAL "peers.none_left")
      set_property(TEST ${t} APPEND PROPERTY FIXTURES_REQUIRED peers_left)
    endif()
  endforeach()
endfunction()

# Every test executable (korva_test) reads the precompiled header of
# GoogleTest's and the standard headers its sources include most, once the
# paths have moved off the compile lines.
function(korva_tests_use_pch)
  get_property(targets GLOBAL PROPERTY KORVA_TEST_TARGETS)
  if(NOT KORVA_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR NOT targets)
    return()
  endif()
  korva_pch_helper(korva_test_pch
    HEADERS <gtest/gtest.h> <algorithm> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
            <fstream> <functional> <limits> <map> <memory> <set> <sstream> <string> <thread> <vector>
    LIBS GTest::gtest GTest::gtest_main
    OPTIONS $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-O0>)
  foreach(target ${targets})
    korva_use_pch(${target} korva_test_pch)
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL korva_tests_use_pch)
