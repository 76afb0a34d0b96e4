# Host tests, included from tests/CMakeLists.txt: the Android host's grown-up gate with JUnit, the
# JNI bridge on a real Java VM, and the one SDL host loop with the real game.
set(VX_HOST_TESTS ${CMAKE_CURRENT_LIST_DIR})

# The Java host's plain classes (no Android in them) and their JUnit tests, on this machine's JVM.
find_package(Java 11 COMPONENTS Development Runtime)
find_file(VX_JUNIT4_JAR junit4.jar PATHS /usr/share/java)
find_file(VX_HAMCREST_JAR hamcrest-core.jar PATHS /usr/share/java)
if(Java_JAVAC_EXECUTABLE AND Java_JAVA_EXECUTABLE AND VX_JUNIT4_JAR AND VX_HAMCREST_JAR)
  set(_vx_app_java ${PROJECT_SOURCE_DIR}/android/app/src)
  set(_vx_gate_dir ${CMAKE_CURRENT_BINARY_DIR}/host-gate-java)
  set(_vx_gate_sources ${_vx_app_java}/main/java/org/vexlomir/babycare/GrownUpGate.java
                       ${_vx_app_java}/main/java/org/vexlomir/babycare/HostTexts.java
                       ${_vx_app_java}/test/java/org/vexlomir/babycare/GrownUpGateTest.java)
  add_custom_command(OUTPUT ${_vx_gate_dir}/org/vexlomir/babycare/GrownUpGateTest.class
                     COMMAND ${Java_JAVAC_EXECUTABLE} -encoding UTF-8 -Xlint:all -Werror
                             -cp ${VX_JUNIT4_JAR} -d ${_vx_gate_dir} ${_vx_gate_sources}
                     DEPENDS ${_vx_gate_sources}
                     COMMENT "Compiling the Java host's gate and its tests")
  add_custom_target(vx_java_gate_tests ALL DEPENDS ${_vx_gate_dir}/org/vexlomir/babycare/GrownUpGateTest.class)
  add_test(NAME java_grown_up_gate
           COMMAND ${Java_JAVA_EXECUTABLE} -cp ${_vx_gate_dir}:${VX_JUNIT4_JAR}:${VX_HAMCREST_JAR}
                   org.junit.runner.JUnitCore org.vexlomir.babycare.GrownUpGateTest)
  set_tests_properties(java_grown_up_gate PROPERTIES LABELS java)
else()
  message(STATUS "No JDK or JUnit 4: the Java host's gate is not tested (tools/deps.sh installs both)")
endif()

# The Android build's pinned, checked sources (the archives are made here; nothing is downloaded).
add_test(NAME android_pinned_sources
         COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/android_pins
                 -P ${VX_HOST_TESTS}/PinnedSourcesTest.cmake)
set_tests_properties(android_pinned_sources PROPERTIES LABELS android)

if(TARGET vx_jni_bridge)
  # The activity stand-ins, compiled into a folder of their own that is not on the VM's class path.
  set(_vx_java_dir ${CMAKE_CURRENT_BINARY_DIR}/host-java)
  set(_vx_java_sources ${VX_HOST_TESTS}/java/org/vexlomir/babycare/AppActivity.java
                       ${VX_HOST_TESTS}/java/org/vexlomir/babycare/OldActivity.java)
  add_custom_command(OUTPUT ${_vx_java_dir}/org/vexlomir/babycare/AppActivity.class
                            ${_vx_java_dir}/org/vexlomir/babycare/OldActivity.class
                     COMMAND ${Java_JAVAC_EXECUTABLE} -nowarn -d ${_vx_java_dir} ${_vx_java_sources}
                     DEPENDS ${_vx_java_sources}
                     COMMENT "Compiling the activity stand-ins for the JNI tests")
  add_custom_target(vx_jni_test_classes DEPENDS ${_vx_java_dir}/org/vexlomir/babycare/AppActivity.class)

  add_executable(jni_tests ${VX_HOST_TESTS}/jni_bridge_test.cpp)
  target_link_libraries(jni_tests PRIVATE vx_jni_bridge vx_game vx_headless GTest::gtest GTest::gtest_main)
  target_compile_definitions(jni_tests PRIVATE VX_TEST_CLASSES="${_vx_java_dir}")
  add_dependencies(jni_tests vx_jni_test_classes)
  vx_strict(jni_tests)
  gtest_discover_tests(jni_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS jni
                       ENVIRONMENT "LSAN_OPTIONS=suppressions=${VX_HOST_TESTS}/jvm-leaks.supp")
endif()

if(NOT TARGET vx_host)
  return()
endif()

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
