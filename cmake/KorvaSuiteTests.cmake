# Run by CTest (not by the configure step) through a test executable's
# include file that korva_test writes: lists the executable's tests and
# registers them as CTest tests, one test per suite, each suite run in a
# process of its own with --gtest_filter=<suite>.*. The suites named in
# KORVA_PER_TEST_SUITES and the tests in KORVA_APART_TESTS are registered
# test by test ("<suite>.<test>") instead; suites in KORVA_SKIP_SUITES are
# registered elsewhere. KORVA_CHILD_PROCESS_TESTS, among the apart tests,
# run the player in processes of their own, as the per-test suites' tests do.
#
# Inputs: KORVA_TEST_EXE, KORVA_TEST_TARGET, KORVA_TEST_DIR, KORVA_SKIP_SUITES,
# KORVA_PER_TEST_SUITES, KORVA_APART_TESTS, KORVA_CHILD_PROCESS_TESTS,
# KORVA_TEST_PROPS (a list of
# property/value pairs for every test), KORVA_TEST_LABELS (every test's labels),
# KORVA_SINGLE_TEST_PROPS (entries "<regex>|<property>|<value>" for the tests
# registered test by test whose "<suite>.<test>" the regex matches).
if(NOT EXISTS "${KORVA_TEST_EXE}")
  add_test(${KORVA_TEST_TARGET}_NOT_BUILT "${KORVA_TEST_TARGET}_NOT_BUILT")
  return()
endif()
execute_process(COMMAND "${KORVA_TEST_EXE}" --gtest_list_tests WORKING_DIRECTORY "${KORVA_TEST_DIR}"
  OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(WARNING "${KORVA_TEST_EXE} --gtest_list_tests failed (${status}); its tests are not registered")
  add_test(${KORVA_TEST_TARGET}_LISTING_FAILED "${KORVA_TEST_EXE}" --gtest_list_tests)
  return()
endif()

# CTest reads this file under old policies: lists are searched with
# list(FIND), not if(IN_LIST).
function(korva_listed out item)
  list(FIND ARGN "${item}" at)
  if(at EQUAL -1)
    set(${out} OFF PARENT_SCOPE)
  else()
    set(${out} ON PARENT_SCOPE)
  endif()
endfunction()

function(korva_register name)
  add_test("${name}" "${KORVA_TEST_EXE}" ${ARGN})
  set_tests_properties("${name}" PROPERTIES WORKING_DIRECTORY "${KORVA_TEST_DIR}" SKIP_REGULAR_EXPRESSION
    "\\[  SKIPPED \\]" ${KORVA_TEST_PROPS})
  if(KORVA_TEST_LABELS)
    set_tests_properties("${name}" PROPERTIES LABELS "${KORVA_TEST_LABELS}")
  endif()
endfunction()

# The listing: "Suite." lines (a "  # TypeParam = ..." comment may follow),
# each followed by its "  Test" lines (a "  # GetParam() = ..." may follow).
string(REPLACE "\n" ";" lines "${listing}")
set(suite)
set(suites)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
  elseif(suite AND line MATCHES "^  ([^ #]+)")
    list(APPEND "tests_of_${suite}" "${CMAKE_MATCH_1}")
  endif()
endforeach()

foreach(suite IN LISTS suites)
  string(REGEX REPLACE "/.*" "" suite_name "${suite}")
  string(REGEX REPLACE "^[^/]*/" "" suite_tail "${suite}")
  korva_listed(skip_name "${suite_name}" ${KORVA_SKIP_SUITES})
  korva_listed(skip_tail "${suite_tail}" ${KORVA_SKIP_SUITES})
  if(skip_name OR skip_tail OR suite MATCHES "^DISABLED_")
    continue()
  endif()
  korva_listed(per_test "${suite_name}" ${KORVA_PER_TEST_SUITES})
  set(apart)
  foreach(test IN LISTS "tests_of_${suite}")
    if(test MATCHES "^DISABLED_")
      continue()
    endif()
    korva_listed(test_apart "${suite}.${test}" ${KORVA_APART_TESTS})
    korva_listed(child_process "${suite}.${test}" ${KORVA_CHILD_PROCESS_TESTS})
    if(per_test OR test_apart)
      korva_register("${suite}.${test}" "--gtest_filter=${suite}.${test}")
      list(APPEND apart "${suite}.${test}")
    endif()
    # A test of a suite registered test by test runs the player (its walks
    # take up to minutes): with a cost it starts before the suites of quick
    # tests, which fill the cores at the end instead (a fresh build folder
    # has no timings of earlier runs to go by).
    if(per_test)
      set_tests_properties("${suite}.${test}" PROPERTIES COST 10)
    endif()
    # The child-process tests (the window's) play in the window's real time,
    # up to minutes each: they start with the executables' whole runs.
    if(child_process)
      set_tests_properties("${suite}.${test}" PROPERTIES COST 100)
    endif()
    if(per_test OR test_apart)
      foreach(entry IN LISTS KORVA_SINGLE_TEST_PROPS)
        string(REPLACE "|" ";" parts "${entry}")
        list(GET parts 0 pattern)
        list(GET parts 1 property)
        list(GET parts 2 value)
        if("${suite}.${test}" MATCHES "${pattern}")
          # (CTest's own reading of this file has no set_property: the
          # value every test has comes from KORVA_TEST_PROPS.)
          list(FIND KORVA_TEST_PROPS "${property}" at)
          if(property MATCHES "^FIXTURES_" AND NOT at EQUAL -1)
            math(EXPR at "${at} + 1")
            list(GET KORVA_TEST_PROPS ${at} had)
            set_tests_properties("${suite}.${test}" PROPERTIES ${property} "${had};${value}")
          else()
            set_tests_properties("${suite}.${test}" PROPERTIES ${property} "${value}")
          endif()
        endif()
      endforeach()
    endif()
  endforeach()
  if(NOT per_test)
    set(filter "${suite}.*")
    if(apart)
      list(JOIN apart ":" apart)
      set(filter "${filter}:-${apart}")
    endif()
    korva_register("${KORVA_TEST_TARGET}.${suite}" "--gtest_filter=${filter}")
  endif()
endforeach()
