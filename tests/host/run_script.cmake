# Runs veltrane-host on a script and compares its output with the expected text.
# -DHOST= -DEMULATOR= -DSCRIPT= -DEXPECTED= -DWORK= -DPLUGIN= -DOLD_PLUGIN= -DIMAGE_WRITER=
file(MAKE_DIRECTORY ${WORK})
# The applications' file names, as the host names them in its messages.
get_filename_component(PLUGIN_FILE "${PLUGIN}" NAME)
get_filename_component(OLD_PLUGIN_FILE "${OLD_PLUGIN}" NAME)
set(IMAGE ${WORK}/tile.png)
set(DRAWING ${WORK}/session.vdwg)
execute_process(COMMAND ${EMULATOR} ${IMAGE_WRITER} ${IMAGE} 64 32 RESULT_VARIABLE written)
if(NOT written EQUAL 0)
  message(FATAL_ERROR "cannot write the test image")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../support/host_script.cmake)
veltrane_run_host_script(${HOST} ${SCRIPT} ${EXPECTED} ${WORK})
