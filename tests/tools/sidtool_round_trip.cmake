# sidtool's commands one after another, on files whose names hold characters
# beyond ASCII (one beyond the Basic Multilingual Plane): a procedural image is
# described, decoded to PNG, made again from that PNG and decoded again, and
# both decodes must be the same bytes; a view file names the image.
# -DSIDTOOL= -DEMULATOR= (runs a cross-built sidtool, empty otherwise) -DWORK=
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(sidtool)
  execute_process(COMMAND ${EMULATOR} ${SIDTOOL} ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "sidtool ${ARGN} ended with ${result}:\n${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

set(base "${WORK}/carte-été-日-🗺")
sidtool(create --pattern checker --size 300x200 --bands 3 "${base}.sid")
sidtool(info "${base}.sid")
if(NOT output MATCHES "Size: +300 x 200\n" OR NOT output MATCHES "Bands: +3\n")
  message(FATAL_ERROR "info does not describe the image as made:\n${output}")
endif()

sidtool(extract "${base}.sid" 0 0 300 200 1 "${base}-a.png")
sidtool(create "${base}-a.png" "${base}-stored.sid")
sidtool(info "${base}-stored.sid")
if(NOT output MATCHES "Kind: +stored")
  message(FATAL_ERROR "the PNG did not become a stored image:\n${output}")
endif()
sidtool(extract "${base}-stored.sid" 0 0 300 200 1 "${base}-b.png")
file(SHA256 "${base}-a.png" first)
file(SHA256 "${base}-b.png" second)
if(NOT first STREQUAL second)
  message(FATAL_ERROR "the image made from the decoded PNG decodes differently")
endif()

# A reduced decode is smaller: 150 x 100 at magnification 0.5.
sidtool(extract "${base}.sid" 0 0 300 200 0.5 "${base}-half.png")
file(READ "${base}-half.png" header LIMIT 24 HEX)
string(SUBSTRING "${header}" 32 16 size)
if(NOT size STREQUAL "0000009600000064")
  message(FATAL_ERROR "the half-size decode is not 150 x 100 (IHDR ${size})")
endif()

sidtool(view "${base}.sid" 10 20 100 50 0.5 "${base}.sidv")
file(READ "${base}.sidv" view)
if(NOT view MATCHES "^MRSIDVIEW 1\n")
  message(FATAL_ERROR "not a view file:\n${view}")
endif()
