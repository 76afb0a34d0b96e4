# Host tests, included from tests/CMakeLists.txt: the one SDL host loop with the real game.
if(NOT TARGET vx_host)
  return()
endif()
set(VX_HOST_TESTS ${CMAKE_CURRENT_LIST_DIR})

add_executable(host_tests ${VX_HOST_TESTS}/loop_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/harness/GameHarness.cpp)
target_link_libraries(host_tests PRIVATE vx_host vx_sdl vx_game vx_headless PkgConfig::VX_SDL2 GTest::gtest
                      GTest::gtest_main)
target_include_directories(host_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/Classes)
target_compile_definitions(host_tests PRIVATE VX_ASSET_DIR="${VX_ASSET_DIR}")
if(TARGET assets)
  add_dependencies(host_tests assets)
endif()
vx_strict(host_tests)
gtest_discover_tests(host_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS host
                     ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
