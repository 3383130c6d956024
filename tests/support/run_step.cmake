# run(COMMAND...): a step of a CMake test script, a program of the build (run
# through EMULATOR, when the caller sets it, for a cross-built one); a failure
# ends the test with the step and what it printed on standard error.
function(run)
  execute_process(COMMAND ${EMULATOR} ${ARGN} RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed: ${errors}")
  endif()
endfunction()
