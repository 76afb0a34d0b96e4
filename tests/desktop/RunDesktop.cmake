# Runs the desktop program for a test and checks what it left behind.
#   MODE=script: PROGRAM [WRAPPER...] --script SCRIPT into a fresh WORK folder, then CHECKER on the shots;
#     with ZIP_PACK (and PYTHON), the pack folder ZIP_PACK is zipped and played from the zip alone;
#     with SCALE_TO=WxH (and PYTHON, SCALER), SCRIPT is scaled to that design and the copy is played.
#   MODE=check-assets: PROGRAM --check-assets on an empty folder must list what is missing and exit 1.
#   MODE=refused: PROGRAM ARGS (where @WORK@ stands for the WORK folder) must exit 2 before anything
#   runs, with one line on standard error that matches SAYS.
#   MODE=quiet: PROGRAM --headless --quiet --script SCRIPT must keep the game's log lines off the
#   terminal and in vexlomir.log in the data folder.
cmake_minimum_required(VERSION 3.22)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/data" "${WORK}/shots" "${WORK}/empty")

if(MODE STREQUAL "refused")
  string(REPLACE "@WORK@" "${WORK}" args "${ARGS}")
  separate_arguments(args UNIX_COMMAND "${args}")
  execute_process(COMMAND "${PROGRAM}" ${args} --data "${WORK}/data" --shots "${WORK}/shots"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message("${err}")
  string(REGEX MATCHALL "\n" ends "${err}")
  list(LENGTH ends lines)
  file(GLOB left "${WORK}/data/*" "${WORK}/shots/*")
  if(NOT rc EQUAL 2 OR NOT lines EQUAL 1 OR NOT err MATCHES "${SAYS}" OR NOT out STREQUAL "" OR left)
    message(FATAL_ERROR "wanted exit 2 and one line matching \"${SAYS}\" before anything ran; got exit ${rc}, "
                        "${lines} lines, output \"${out}\", files ${left}")
  endif()
  return()
endif()

if(MODE STREQUAL "check-assets")
  execute_process(COMMAND "${PROGRAM}" --check-assets --assets "${WORK}/empty" --assets-only
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out)
  message("${out}")
  if(NOT rc EQUAL 1)
    message(FATAL_ERROR "--check-assets on an empty folder exited ${rc}, not 1")
  endif()
  if(NOT out MATCHES "missing [a-z]+ [^\n]+")
    message(FATAL_ERROR "--check-assets named nothing missing")
  endif()
  return()
endif()

if(MODE STREQUAL "quiet")
  execute_process(COMMAND "${PROGRAM}" --headless --quiet --script "${SCRIPT}" --data "${WORK}/data"
                          --shots "${WORK}/shots"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "vexlomir --quiet exited ${rc}: ${err}")
  endif()
  # "ferrow and" is the launch handler's line.
  if("${out}${err}" MATCHES "ferrow and")
    message(FATAL_ERROR "--quiet still wrote the game's lines to the terminal:\n${out}${err}")
  endif()
  file(READ "${WORK}/data/vexlomir.log" log)
  if(NOT log MATCHES "ferrow and\n")
    message(FATAL_ERROR "vexlomir.log lacks the game's lines:\n${log}")
  endif()
  return()
endif()

separate_arguments(wrapper UNIX_COMMAND "${WRAPPER}")
separate_arguments(extra UNIX_COMMAND "${EXTRA}")
if(DEFINED ZIP_PACK)
  # The pack folder ZIP_PACK as one zip file, and nothing else to read from.
  execute_process(
    COMMAND "${PYTHON}" -c
      "import os, sys, zipfile\nsrc, out = sys.argv[1:]\nnames = open(os.path.join(src, '.pack-files')).read().splitlines()\nwith zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:\n    for n in filter(None, names): z.write(os.path.join(src, n), n)"
      "${ZIP_PACK}" "${WORK}/pack.zip"
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not zip the pack ${ZIP_PACK}")
  endif()
  list(APPEND extra --assets "${WORK}/pack.zip" --assets-only)
endif()
if(DEFINED SCALE_TO)
  execute_process(COMMAND "${PYTHON}" "${SCALER}" "${SCRIPT}" "${WORK}/scaled.script" "${SCALE_TO}"
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not scale ${SCRIPT} to ${SCALE_TO}")
  endif()
  set(SCRIPT "${WORK}/scaled.script")
endif()
execute_process(COMMAND ${wrapper} "${PROGRAM}" ${extra} --script "${SCRIPT}" --data "${WORK}/data"
                        --shots "${WORK}/shots"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "vexlomir exited ${rc} on ${SCRIPT}")
endif()
set(allow)
foreach(name ${ALLOW_UNIFORM})
  list(APPEND allow --allow-uniform ${name})
endforeach()
execute_process(COMMAND "${CHECKER}" --script "${SCRIPT}" --shots "${WORK}/shots" ${allow} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "screenshots in ${WORK}/shots are not all drawn")
endif()
