# The import, the restore and the diagnostic commands end to end: makes the
# .sid files, runs import.script, moves a file away and takes a definition
# link out of a saved drawing, runs reopen.script on those drawings, and runs
# import_missing_decoder.script with a plug-in whose decoder is missing. Each
# output is compared with its .expected text, ids and build stamp normalised.
# -DHOST= -DEMULATOR= -DSIDTOOL= -DPLUGIN= -DDECODER= -DSOURCE= -DTIFF= -DWORK=
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK} ${WORK}/other ${WORK}/lone ${WORK}/away)

include(${CMAKE_CURRENT_LIST_DIR}/../support/run_step.cmake)

if(NOT EXISTS ${TIFF})
  message(FATAL_ERROR "missing sample data: run ./run test, which fetches it: ${TIFF}")
endif()
# A real north-up GeoTIFF with its CRS.
run(${SIDTOOL} create ${TIFF} ${WORK}/cbers.sid)
# Plain images, and names that share a definition name.
run(${SIDTOOL} create --pattern rings --size 300x200 ${WORK}/rings.sid)
run(${SIDTOOL} create --pattern rings --size 120x80 ${WORK}/other/rings.sid)
run(${SIDTOOL} create --pattern checker --size 64x64 ${WORK}/a.b.sid)
run(${SIDTOOL} create --pattern checker --size 32x32 ${WORK}/a_b.sid)
# Georeferenced without a WKT, and with a WKT that names no CRS.
run(${SIDTOOL} create --pattern gradient --size 100x50 --geo 1000.5,2000.5,1,-1,0,0 ${WORK}/nowkt.sid)
file(WRITE ${WORK}/code.wkt "EPSG:32633")
run(${SIDTOOL} create --pattern gradient --size 40x30 --geo 500,900,2,-2,0,0 --wkt ${WORK}/code.wkt ${WORK}/code.sid)
# A 16-bit image with a dynamic range, for MRSIDINFO.
run(${SIDTOOL} create --pattern gradient --size 64x32 --bands 1 --type uint16 ${WORK}/deep.sid)
# Moved away between the two runs, and one only in a paper layout.
run(${SIDTOOL} create --pattern noise --size 50x50 ${WORK}/moved.sid)
run(${SIDTOOL} create --pattern noise --size 60x40 ${WORK}/paper.sid)
# The magic of a .sid file and nothing more: the decoder refuses it.
file(WRITE ${WORK}/bad.sid "msid and then nothing a decoder can read")

get_filename_component(plugin_name ${PLUGIN} NAME)
# The libraries' file names, as the messages name them.
set(PLUGIN_FILE ${plugin_name})
get_filename_component(DECODER_FILE "${DECODER}" NAME)
file(COPY ${PLUGIN} DESTINATION ${WORK}/lone)
set(LONE_PLUGIN ${WORK}/lone/${plugin_name})

include(${CMAKE_CURRENT_LIST_DIR}/../support/host_script.cmake)
veltrane_run_host_script(${HOST} ${SOURCE}/import.script ${SOURCE}/import.expected ${WORK} NORMALISE)

# Between the runs: a file moved away, and a drawing whose definition link was lost.
file(RENAME ${WORK}/moved.sid ${WORK}/away/moved.sid)
file(STRINGS ${WORK}/link.dwg lines)
set(kept "")
set(skipping FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^object [0-9A-F]+ AcDbRasterImageDefReactor$")
    set(skipping TRUE)
  elseif(skipping AND line STREQUAL "end")
    set(skipping FALSE)
    continue()
  endif()
  if(NOT skipping)
    string(APPEND kept "${line}\n")
  endif()
endforeach()
file(WRITE ${WORK}/link.dwg "${kept}")

veltrane_run_host_script(${HOST} ${SOURCE}/reopen.script ${SOURCE}/reopen.expected ${WORK} NORMALISE)
veltrane_run_host_script(${HOST} ${SOURCE}/import_missing_decoder.script ${SOURCE}/import_missing_decoder.expected
                         ${WORK} NORMALISE)
