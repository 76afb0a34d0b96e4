# Desktop tests, included from tests/CMakeLists.txt: the script parser and flags, the SDL backend
# drawing offscreen, and the program itself headless, in a window under Xvfb and checking assets.
if(NOT TARGET vexlomir)
  return()
endif()
set(VX_DESKTOP_TESTS ${CMAKE_CURRENT_LIST_DIR})

add_executable(desktop_tests ${VX_DESKTOP_TESTS}/desktop_test.cpp ${VX_DESKTOP_TESTS}/host_test.cpp
                             ${VX_DESKTOP_TESTS}/player_test.cpp ${VX_DESKTOP_TESTS}/render_test.cpp
                             ${VX_DESKTOP_TESTS}/input_test.cpp ${VX_DESKTOP_TESTS}/stats_test.cpp
                             ${VX_DESKTOP_TESTS}/textures_test.cpp ${VX_DESKTOP_TESTS}/sdl_assets_test.cpp
                             ${VX_DESKTOP_TESTS}/check_assets_test.cpp
                             ${VX_DESKTOP_TESTS}/allocation_counter.cpp)
target_link_libraries(desktop_tests PRIVATE vx_desktop_host vx_desktop_core vx_sdl vx_headless PkgConfig::VX_SDL2
                      PkgConfig::VX_LIBZIP GTest::gtest GTest::gtest_main)
target_include_directories(desktop_tests SYSTEM PRIVATE ${STB_INCLUDE_DIR})
vx_strict(desktop_tests)
gtest_discover_tests(desktop_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS desktop)

# Tells whether every screenshot of a script was drawn.
add_executable(vx_shot_check ${VX_DESKTOP_TESTS}/ShotCheck.cpp)
target_link_libraries(vx_shot_check PRIVATE vx_desktop_core)
target_include_directories(vx_shot_check SYSTEM PRIVATE ${STB_INCLUDE_DIR})
vx_strict(vx_shot_check)

# Shots that may be one colour, by name (for a screen that is still a placeholder); keep these
# lists empty once the screens are real, so that a blank frame fails.
set(VX_DEMO_UNIFORM_SHOTS "")
set(VX_WINDOW_UNIFORM_SHOTS "")

# The demo script, headless on the placeholder pack from a fresh store.
add_test(NAME desktop_demo_headless
         COMMAND ${CMAKE_COMMAND} -DMODE=script -DPROGRAM=$<TARGET_FILE:vexlomir> -DEXTRA=--headless
                 -DSCRIPT=${PROJECT_SOURCE_DIR}/desktop/demo.script -DCHECKER=$<TARGET_FILE:vx_shot_check>
                 "-DALLOW_UNIFORM=${VX_DEMO_UNIFORM_SHOTS}" -DWORK=${CMAKE_CURRENT_BINARY_DIR}/desktop_demo
                 -P ${VX_DESKTOP_TESTS}/RunDesktop.cmake)
set_tests_properties(desktop_demo_headless PROPERTIES LABELS desktop TIMEOUT 600)

# The back key against a pending panel press and a rate popup: the latest request stands.
add_test(NAME desktop_scene_requests_headless
         COMMAND ${CMAKE_COMMAND} -DMODE=script -DPROGRAM=$<TARGET_FILE:vexlomir> -DEXTRA=--headless
                 -DSCRIPT=${VX_DESKTOP_TESTS}/scene_requests.script -DCHECKER=$<TARGET_FILE:vx_shot_check>
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/desktop_scene_requests
                 -P ${VX_DESKTOP_TESTS}/RunDesktop.cmake)
set_tests_properties(desktop_scene_requests_headless PROPERTIES LABELS desktop TIMEOUT 300)

# The language popup on the two phone frames: its close button closes it and picks nothing.
foreach(frame 1136x640:568 960x640:480)
  string(REPLACE ":" ";" parts ${frame})
  list(GET parts 0 size)
  list(GET parts 1 width)
  add_test(NAME desktop_language_popup_${size}
           COMMAND ${CMAKE_COMMAND} -DMODE=script -DPROGRAM=$<TARGET_FILE:vexlomir>
                   "-DEXTRA=--headless --frame ${size}"
                   -DSCRIPT=${VX_DESKTOP_TESTS}/language_popup_${width}.script
                   -DCHECKER=$<TARGET_FILE:vx_shot_check> -DWORK=${CMAKE_CURRENT_BINARY_DIR}/language_popup_${size}
                   -P ${VX_DESKTOP_TESTS}/RunDesktop.cmake)
  set_tests_properties(desktop_language_popup_${size} PROPERTIES LABELS desktop TIMEOUT 120)
endforeach()

# --quiet: the game's log lines in the data folder, not on the terminal.
add_test(NAME desktop_quiet_log
         COMMAND ${CMAKE_COMMAND} -DMODE=quiet -DPROGRAM=$<TARGET_FILE:vexlomir>
                 -DSCRIPT=${VX_DESKTOP_TESTS}/window.script -DWORK=${CMAKE_CURRENT_BINARY_DIR}/desktop_quiet
                 -P ${VX_DESKTOP_TESTS}/RunDesktop.cmake)
set_tests_properties(desktop_quiet_log PROPERTIES LABELS desktop)

# The same from the pack zipped into one file, with nothing else to read from.
if(DEFINED VX_ASSET_DIR AND VX_PYTHON3)
  add_test(NAME desktop_demo_zip_pack
           COMMAND ${CMAKE_COMMAND} -DMODE=script -DPROGRAM=$<TARGET_FILE:vexlomir> -DEXTRA=--headless
                   -DSCRIPT=${PROJECT_SOURCE_DIR}/desktop/demo.script -DCHECKER=$<TARGET_FILE:vx_shot_check>
                   "-DALLOW_UNIFORM=${VX_DEMO_UNIFORM_SHOTS}" -DWORK=${CMAKE_CURRENT_BINARY_DIR}/desktop_demo_zip
                   -DZIP_PACK=${VX_ASSET_DIR} -DPYTHON=${VX_PYTHON3}
                   -P ${VX_DESKTOP_TESTS}/RunDesktop.cmake)
  set_tests_properties(desktop_demo_zip_pack PROPERTIES LABELS desktop TIMEOUT 600)
endif()

# The whole demo on every frame size of the display table: the phone frames on their smaller
# designs (the script scaled to them), and frames of other sizes on the 1024 x 768 design
# stretched to fit, one wide and one tall.
foreach(frame 1136x640:568x320 568x320:568x320 960x640:480x320 480x320:480x320 1280x720 800x1280)
  string(REPLACE ":" ";" parts "${frame}")
  list(GET parts 0 size)
  set(scale)
  if(frame MATCHES ":")
    list(GET parts 1 design)
    if(NOT VX_PYTHON3)
      continue()
    endif()
    set(scale -DSCALE_TO=${design} -DPYTHON=${VX_PYTHON3} -DSCALER=${PROJECT_SOURCE_DIR}/tools/scale-script.py)
  endif()
  add_test(NAME desktop_demo_frame_${size}
           COMMAND ${CMAKE_COMMAND} -DMODE=script -DPROGRAM=$<TARGET_FILE:vexlomir>
                   "-DEXTRA=--headless --frame ${size}" -DSCRIPT=${PROJECT_SOURCE_DIR}/desktop/demo.script
                   ${scale} -DCHECKER=$<TARGET_FILE:vx_shot_check> "-DALLOW_UNIFORM=${VX_DEMO_UNIFORM_SHOTS}"
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/demo_frame_${size} -P ${VX_DESKTOP_TESTS}/RunDesktop.cmake)
  set_tests_properties(desktop_demo_frame_${size} PROPERTIES LABELS desktop TIMEOUT 600)
endforeach()

# A short script in a real window on a virtual X server, without a sound card.
find_program(VX_XVFB_RUN xvfb-run)
if(VX_XVFB_RUN)
  add_test(NAME desktop_window_xvfb
           COMMAND ${CMAKE_COMMAND} -DMODE=script -DPROGRAM=$<TARGET_FILE:vexlomir>
                   "-DWRAPPER=${VX_XVFB_RUN} -a -s '-screen 0 1280x1024x24'"
                   -DSCRIPT=${VX_DESKTOP_TESTS}/window.script -DCHECKER=$<TARGET_FILE:vx_shot_check>
                   "-DALLOW_UNIFORM=${VX_WINDOW_UNIFORM_SHOTS}"
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/desktop_window
                   -P ${VX_DESKTOP_TESTS}/RunDesktop.cmake)
  set_tests_properties(desktop_window_xvfb PROPERTIES LABELS desktop TIMEOUT 120
                       ENVIRONMENT "SDL_AUDIODRIVER=dummy")
endif()

# The frame figures of a headless run, printed at its end.
add_test(NAME desktop_stats_headless
         COMMAND vexlomir --headless --stats --script ${VX_DESKTOP_TESTS}/stats.script
                 --data ${CMAKE_CURRENT_BINARY_DIR}/desktop_stats --shots ${CMAKE_CURRENT_BINARY_DIR}/desktop_stats)
set_tests_properties(desktop_stats_headless PROPERTIES LABELS desktop
                     PASS_REGULAR_EXPRESSION "stats, whole run: [0-9.]+ fps, frame [0-9.]+ ms median.*\\((Main|Loading)_Screen\\).*\nstats, scene changes: 1, worst frame [0-9.]+ ms entering Main_Screen")

# The renderer's tests that need the GL renderer, in a window on a virtual X server.
if(VX_XVFB_RUN)
  add_test(NAME desktop_render_gl_xvfb
           COMMAND ${VX_XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:desktop_tests> --gtest_filter=GlWindow.*)
  set_tests_properties(desktop_render_gl_xvfb PROPERTIES LABELS desktop TIMEOUT 120)
endif()

# Every asset the game names, looked for in an empty folder: all missing, exit status 1.
if(TARGET vx_asset_names)
  add_test(NAME desktop_check_assets_empty
           COMMAND ${CMAKE_COMMAND} -DMODE=check-assets -DPROGRAM=$<TARGET_FILE:vexlomir>
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/desktop_check_assets
                   -P ${VX_DESKTOP_TESTS}/RunDesktop.cmake)
  set_tests_properties(desktop_check_assets_empty PROPERTIES LABELS desktop)
endif()

# Command lines and scripts that cannot be used stop the program at once with one line, exit 2.
set(VX_REFUSED_RUNS
  "assets_missing|--headless --script ${PROJECT_SOURCE_DIR}/desktop/demo.script --assets @WORK@/none|asset folder .*/none does not exist"
  "assets_file|--check-assets --assets ${PROJECT_SOURCE_DIR}/desktop/demo.script|asset folder .*demo.script is a file"
  "script_folder|--headless --script @WORK@/empty|script .*/empty: it is a folder"
  "script_long_wait|--headless --script ${VX_DESKTOP_TESTS}/long_wait.script|line 3: wait 99999999999: .* longer than a day"
)
foreach(row ${VX_REFUSED_RUNS})
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 name)
  list(GET row 1 args)
  list(GET row 2 says)
  add_test(NAME desktop_refuses_${name}
           COMMAND ${CMAKE_COMMAND} -DMODE=refused -DPROGRAM=$<TARGET_FILE:vexlomir> "-DARGS=${args}"
                   "-DSAYS=${says}" -DWORK=${CMAKE_CURRENT_BINARY_DIR}/desktop_refuses_${name}
                   -P ${VX_DESKTOP_TESTS}/RunDesktop.cmake)
  set_tests_properties(desktop_refuses_${name} PROPERTIES LABELS desktop TIMEOUT 60)
endforeach()
