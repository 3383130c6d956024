# veltrane_run_host_script(HOST SCRIPT EXPECTED WORK [NORMALISE]): configures
# SCRIPT and EXPECTED with the caller's variables (@NAME@), runs veltrane-host
# on the script with a virtual clock and an 800 x 600 screen, and fails unless
# its output equals the expected text and nothing went to standard error.
# NORMALISE first replaces what differs from run to run: the plug-in's build
# stamp by <build stamp>, and each object id number (after "handle=",
# "defId=", "id=", "entity=" or "entity ") by <idN>, N counting distinct ids
# in order of appearance, so that the same id reads the same throughout.
function(veltrane_normalise_host_output variable)
  set(text "${${variable}}")
  string(REGEX REPLACE "Plugin build: [A-Z][a-z][a-z] [ 0-9][0-9] [0-9][0-9][0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]"
         "Plugin build: <build stamp>" text "${text}")
  set(prefix "(handle=|defId=|id=|entity=|entity )")
  string(REGEX MATCHALL "${prefix}[0-9a-f]+" found "${text}")
  set(count 0)
  foreach(match IN LISTS found)
    string(REGEX REPLACE "^${prefix}" "" number "${match}")
    if(NOT DEFINED seen_${number})
      math(EXPR count "${count} + 1")
      set(seen_${number} "<id${count}>")
      string(REGEX REPLACE "${prefix}${number}([^0-9a-f]|$)" "\\1<id${count}>\\2" text "${text}")
    endif()
  endforeach()
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

function(veltrane_run_host_script host script expected work)
  get_filename_component(name ${script} NAME)
  configure_file(${script} ${work}/${name} @ONLY)
  # EMULATOR runs a cross-built host (Wine for the Windows build); empty otherwise.
  execute_process(COMMAND ${EMULATOR} ${host} --virtual-clock --screen 800x600 ${work}/${name}
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
  list(FIND ARGN NORMALISE normalise)
  if(NOT normalise EQUAL -1)
    veltrane_normalise_host_output(output)
  endif()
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
