# Read by CTest (not by the configure step) before any test of a sanitized
# build folder is listed or run: the top directory's test include file sets
# the sanitizers' options for every process CTest starts (test executables,
# the players they start, the roads and the peers' children), so a plain
# `ctest` in the folder checks exactly what scripts/test checks.
#
# Inputs: KORVA_SANITIZERS_DIR (this folder), KORVA_SANITIZER ("address" or
# "thread"). Options already in the environment are kept and go after the
# defaults below, so a caller's choice wins (the sanitizers take the last
# value of an option).
function(korva_sanitizer_option variable defaults)
  if(DEFINED ENV{${variable}} AND NOT "$ENV{${variable}}" STREQUAL "")
    set(ENV{${variable}} "${defaults}:$ENV{${variable}}")
  else()
    set(ENV{${variable}} "${defaults}")
  endif()
endfunction()

if(KORVA_SANITIZER STREQUAL "address")
  # An error ends the process with a status of its own (a test fails, a
  # player's run is not taken as a clean one); the leak check runs at every
  # exit, with the project's suppressions for third-party and generated
  # frames. Reports are symbolised so that a failure names files and lines.
  korva_sanitizer_option(ASAN_OPTIONS "detect_leaks=1:symbolize=1")
  korva_sanitizer_option(LSAN_OPTIONS "suppressions=${KORVA_SANITIZERS_DIR}/leaks.supp:print_suppressions=0")
  # Undefined behaviour fails the process like a memory error does, with
  # the stack that led there.
  korva_sanitizer_option(UBSAN_OPTIONS
    "print_stacktrace=1:halt_on_error=1:suppressions=${KORVA_SANITIZERS_DIR}/undefined.supp")
  # glibc keeps spare static thread-local space for libraries loaded later
  # and may place such a library's block there (the LLVM that Mesa's
  # software rasteriser loads): the leak checker then takes a wrong range
  # for that block and its tracer crashes scanning it at the exit ("Tracer
  # caught signal 11", LeakSanitizer's fatal error, the player's status 1).
  # With no spare space the block comes from the heap, as the checker
  # expects; the tunable changes no behaviour of the code under test.
  korva_sanitizer_option(GLIBC_TUNABLES "glibc.rtld.optional_static_tls=0")
elseif(KORVA_SANITIZER STREQUAL "thread")
  korva_sanitizer_option(TSAN_OPTIONS
    "halt_on_error=1:second_deadlock_stack=1:suppressions=${KORVA_SANITIZERS_DIR}/threads.supp")
endif()
