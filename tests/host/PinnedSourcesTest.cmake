# The Android build's pinned sources: nothing is downloaded while a hash is missing, an archive
# with the wrong hash is deleted unpacked, the right one is unpacked once, and the native build
# refuses to configure without checked sources.
#   cmake -DROOT=REPO -DWORK=FOLDER -P PinnedSourcesTest.cmake
cmake_minimum_required(VERSION 3.22)
set(fetch "${ROOT}/android/fetch-sources.cmake")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/src/demo-1.0")

function(run_fetch pins dest expect_ok out)
  execute_process(COMMAND ${CMAKE_COMMAND} -DPINS=${pins} -DDEST=${dest} -P ${fetch}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE o ERROR_VARIABLE e)
  if(expect_ok AND NOT rc EQUAL 0)
    message(FATAL_ERROR "fetch failed:\n${o}${e}")
  elseif(NOT expect_ok AND rc EQUAL 0)
    message(FATAL_ERROR "fetch should have refused:\n${o}${e}")
  endif()
  string(REGEX REPLACE "[ \t\r\n]+" " " both "${o}${e}")
  set(${out} "${both}" PARENT_SCOPE)
endfunction()

# The pins as committed: no hash yet, so nothing may be fetched.
run_fetch("${ROOT}/android/pinned-sources.txt" "${WORK}/real" FALSE said)
if(NOT said MATCHES "has no SHA-256 for: SDL2 2.26.5, SDL2_image 2.6.3")
  message(FATAL_ERROR "no word of the missing hashes: ${said}")
endif()
if(EXISTS "${WORK}/real")
  message(FATAL_ERROR "something was fetched without a hash")
endif()

# A local release archive.
file(WRITE "${WORK}/src/demo-1.0/CMakeLists.txt" "# demo\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf "${WORK}/demo-1.0.tar.gz" demo-1.0 WORKING_DIRECTORY "${WORK}/src")
file(SHA256 "${WORK}/demo-1.0.tar.gz" sha)
set(url "file://${WORK}/demo-1.0.tar.gz")

# The wrong hash: refused, the download deleted, nothing unpacked.
string(REPEAT "0" 64 zeros)
file(WRITE "${WORK}/wrong.txt" "demo 1.0 ${url} ${zeros}\n")
run_fetch("${WORK}/wrong.txt" "${WORK}/wrong" FALSE said)
if(NOT said MATCHES "SHA-256 mismatch")
  message(FATAL_ERROR "no word of the mismatch: ${said}")
endif()
file(GLOB left "${WORK}/wrong/downloads/*")
if(left OR EXISTS "${WORK}/wrong/demo")
  message(FATAL_ERROR "a refused archive was kept or unpacked: ${left}")
endif()

# The right hash: unpacked with its stamp; a second run leaves it be.
file(WRITE "${WORK}/right.txt" "# a comment\n\ndemo 1.0 ${url} ${sha}\n")
run_fetch("${WORK}/right.txt" "${WORK}/right" TRUE said)
if(NOT EXISTS "${WORK}/right/demo/CMakeLists.txt" OR NOT EXISTS "${WORK}/right/demo/.vx-sha256")
  message(FATAL_ERROR "the checked archive was not unpacked: ${said}")
endif()
run_fetch("${WORK}/right.txt" "${WORK}/right" TRUE said)
if(NOT said MATCHES "already fetched and checked")
  message(FATAL_ERROR "fetched again: ${said}")
endif()

# Lines that are not pins.
foreach(bad "demo 1.0 ${url}" "demo 1.0 http://example.invalid/x.tar.gz ${sha}" "demo 1.0 ${url} ABC")
  file(WRITE "${WORK}/bad.txt" "${bad}\n")
  run_fetch("${WORK}/bad.txt" "${WORK}/bad" FALSE said)
  if(NOT said MATCHES "bad.txt:1:")
    message(FATAL_ERROR "the bad line was not named: ${said}")
  endif()
endforeach()

# The native build will not configure on sources that were not checked.
execute_process(COMMAND ${CMAKE_COMMAND} -S "${ROOT}/android/app/jni" -B "${WORK}/native" -DANDROID=ON
                        -DVX_THIRD_PARTY=${WORK}/right
                RESULT_VARIABLE rc OUTPUT_VARIABLE o ERROR_VARIABLE e)
string(REGEX REPLACE "[ \t\r\n]+" " " said "${o}${e}")
if(rc EQUAL 0 OR NOT said MATCHES "SDL2 is not fetched and checked")
  message(FATAL_ERROR "the native build configured without checked sources: ${said}")
endif()
