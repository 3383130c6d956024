# veltrane_run_host_script(HOST SCRIPT EXPECTED WORK): configures SCRIPT and
# EXPECTED with the caller's variables (@NAME@), runs veltrane-host on the
# script with a virtual clock and an 800 x 600 screen, and fails unless its
# output equals the expected text and nothing went to standard error.
function(veltrane_run_host_script host script expected work)
  get_filename_component(name ${script} NAME)
  configure_file(${script} ${work}/${name} @ONLY)
  execute_process(COMMAND ${host} --virtual-clock --screen 800x600 ${work}/${name}
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
  file(WRITE ${work}/output.txt "${output}")
  configure_file(${expected} ${work}/expected.txt @ONLY)
  file(READ ${work}/expected.txt wanted)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "veltrane-host ended with ${result}\n${errors}")
  endif()
  if(NOT output STREQUAL wanted)
    execute_process(COMMAND diff -u ${work}/expected.txt ${work}/output.txt OUTPUT_VARIABLE difference)
    message(FATAL_ERROR "output differs from the expected output:\n${difference}")
  endif()
  if(NOT errors STREQUAL "")
    message(FATAL_ERROR "veltrane-host wrote to standard error:\n${errors}")
  endif()
endfunction()
