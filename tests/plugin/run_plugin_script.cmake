# Makes the .sid and .sidv files a plug-in script uses, runs veltrane-host on
# the script and compares its output with the expected text.
# -DHOST= -DEMULATOR= -DSIDTOOL= -DPLUGIN= -DDECODER= -DSCRIPT= -DEXPECTED= -DWORK=
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK} ${WORK}/lone)

include(${CMAKE_CURRENT_LIST_DIR}/../support/run_step.cmake)

run(${SIDTOOL} create --pattern rings --size 3000x2000 ${WORK}/rings.sid)
# Above 2^28 pixels: the host gets the half-size overview.
run(${SIDTOOL} create --pattern gradient --size 16385x16384 --bands 1 ${WORK}/big.sid)
file(WRITE ${WORK}/view.sidv "MRSIDVIEW 2\n${WORK}/rings.sid\n1000 500 1600 1200 0.5 0.5\n")
file(WRITE ${WORK}/odd.sidv "MRSIDVIEW 1\n${WORK}/rings.sid\n0 0 1000 600 0.3\n")

# The plug-in alone in a folder: the decoder cannot be bound.
get_filename_component(plugin_name ${PLUGIN} NAME)
# The libraries' file names, as the messages name them.
set(PLUGIN_FILE ${plugin_name})
get_filename_component(DECODER_FILE "${DECODER}" NAME)
file(COPY ${PLUGIN} DESTINATION ${WORK}/lone)
set(LONE_PLUGIN ${WORK}/lone/${plugin_name})

include(${CMAKE_CURRENT_LIST_DIR}/../support/host_script.cmake)
veltrane_run_host_script(${HOST} ${SCRIPT} ${EXPECTED} ${WORK} NORMALISE)
