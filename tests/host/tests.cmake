# Host tests: the unit tests link the host's own code; the end-to-end test runs the real program.
set(host_test_dir ${CMAKE_CURRENT_LIST_DIR})

foreach(test tst_window_state tst_single_instance tst_native_plugins tst_termination_signals)
  target_link_libraries(${test} PRIVATE MerovaneHost)
  target_compile_definitions(${test} PRIVATE
    MEROVANE_VERSION="${PROJECT_VERSION}" MEROVANE_BUILD_NUMBER="${MEROVANE_BUILD_NUMBER}")
endforeach()

if(NOT MEROVANE_LINUX)
  return()  # the end-to-end and installation tests drive X11, AT-SPI and dpkg
endif()

# The desktop's settings, from a settings portal the test serves on a private bus that starts
# nothing on demand (no real portal can answer).
add_executable(desktop_settings_test ${host_test_dir}/desktop_settings_test.cpp)
target_link_libraries(desktop_settings_test PRIVATE TestSupport MerovaneHost Qt6::DBus)
find_program(DBUS_RUN_SESSION_EXECUTABLE dbus-run-session)
if(DBUS_RUN_SESSION_EXECUTABLE)
  add_test(NAME desktop_settings_test
    COMMAND ${DBUS_RUN_SESSION_EXECUTABLE} --config-file=${PROJECT_SOURCE_DIR}/tests/storage/bus_without_services.conf --
            $<TARGET_FILE:desktop_settings_test>)
else()
  add_test(NAME desktop_settings_test
    COMMAND sh -c "echo 'dbus-run-session is not installed: install the package dbus-bin (scripts/test does).' >&2; exit 1")
endif()
set_tests_properties(desktop_settings_test PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)

# --- End to end ---------------------------------------------------------------------------------
# The program as users get it, but with its origins on a development server at a fixed loopback
# port (the origins are build constants). It reuses every object of App and of the host except the
# one file that holds the origins, so it costs one small compile and two links. The port is derived
# from this build folder, so two build trees on one machine do not collide; set
# MEROVANE_E2E_PORT to choose another.
string(MD5 build_hash "${PROJECT_BINARY_DIR}")
string(SUBSTRING "${build_hash}" 0 4 build_hash)
math(EXPR derived_port "20000 + 0x${build_hash} % 20000")
set(MEROVANE_E2E_PORT ${derived_port} CACHE STRING "Loopback port of the end-to-end tests' development server")
set(e2e_origin "http://127.0.0.1:${MEROVANE_E2E_PORT}")
set(e2e_dir ${CMAKE_CURRENT_BINARY_DIR}/e2e-client)

add_library(AppEndToEnd SHARED
  $<TARGET_OBJECTS:App>
  $<FILTER:$<TARGET_OBJECTS:AppCore>,EXCLUDE,build_constants\\.cpp\\.o$>
  $<TARGET_OBJECTS:AppUi> $<TARGET_OBJECTS:AppFeaturesData>
  $<TARGET_OBJECTS:AppFeaturesApplication> $<TARGET_OBJECTS:AppFeaturesPresentation>
  ${PROJECT_SOURCE_DIR}/app/core/platform/build_constants.cpp)
# What App links besides its own layers (linking a layer would add its objects a second time).
get_target_property(app_link_libraries App LINK_LIBRARIES)
list(REMOVE_ITEM app_link_libraries AppCore AppUi AppFeaturesData AppFeaturesApplication AppFeaturesPresentation)
target_link_libraries(AppEndToEnd PUBLIC ${app_link_libraries})
target_compile_definitions(AppEndToEnd PRIVATE
  MEROVANE_API_BASE_URL="${e2e_origin}"
  MEROVANE_IP_ECHO_JSON_URL="${e2e_origin}/ip/json"
  MEROVANE_IP_ECHO_TEXT_URL="${e2e_origin}/ip/text")
set_target_properties(AppEndToEnd PROPERTIES
  AUTOMOC OFF AUTORCC OFF OUTPUT_NAME App LIBRARY_OUTPUT_DIRECTORY ${e2e_dir})

add_executable(MerovaneCRMEndToEnd $<TARGET_OBJECTS:MerovaneHost> $<TARGET_OBJECTS:MerovaneCRM>)
target_link_libraries(MerovaneCRMEndToEnd PRIVATE AppEndToEnd Qt6Keychain::Qt6Keychain)
set_target_properties(MerovaneCRMEndToEnd PROPERTIES
  AUTOMOC OFF AUTORCC OFF OUTPUT_NAME MerovaneCRM RUNTIME_OUTPUT_DIRECTORY ${e2e_dir})

find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
# desktop_session_test: a user's session against gnome-keyring. keyring_desktop_test: a desktop
# whose keyring asks, with the scripted Secret Service (run_with_keyring.sh --scripted).
find_program(DBUS_RUN_SESSION_EXECUTABLE dbus-run-session)
foreach(test desktop_session_test keyring_desktop_test)
  add_executable(${test}
    ${host_test_dir}/${test}.cpp
    ${host_test_dir}/desktop_client.cpp ${host_test_dir}/desktop_client.h
    ${host_test_dir}/accessibility_tree.cpp ${host_test_dir}/accessibility_tree.h
    ${host_test_dir}/x_display.cpp ${host_test_dir}/x_display.h)
  target_link_libraries(${test} PRIVATE TestSupport Qt6::DBus PkgConfig::XCB)
  target_compile_definitions(${test} PRIVATE
    MEROVANE_E2E_CLIENT="$<TARGET_FILE:MerovaneCRMEndToEnd>"
    MEROVANE_E2E_PORT=${MEROVANE_E2E_PORT}
    MEROVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_dependencies(${test} MerovaneCRMEndToEnd)
  if(MEROVANE_SANITIZE)
    target_compile_definitions(${test} PRIVATE MEROVANE_SANITIZE)
  endif()
endforeach()

if(DBUS_RUN_SESSION_EXECUTABLE)
  add_test(NAME desktop_session_test
    COMMAND ${DBUS_RUN_SESSION_EXECUTABLE} -- ${PROJECT_SOURCE_DIR}/tests/storage/run_with_keyring.sh
            $<TARGET_FILE:desktop_session_test>)
  add_test(NAME keyring_desktop_test
    COMMAND ${DBUS_RUN_SESSION_EXECUTABLE} -- ${PROJECT_SOURCE_DIR}/tests/storage/run_with_keyring.sh --scripted
            $<TARGET_FILE:keyring_desktop_test>)
else()
  foreach(test desktop_session_test keyring_desktop_test)
    add_test(NAME ${test}
      COMMAND sh -c "echo 'dbus-run-session is not installed: install the package dbus-bin (scripts/test does).' >&2; exit 1")
  endforeach()
endif()
set_tests_properties(desktop_session_test keyring_desktop_test PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false"
  RESOURCE_LOCK merovane_e2e_port
  TIMEOUT 300)
add_dependencies(keyring_desktop_test merovane-devserver)

# --- What a screen reader hears ------------------------------------------------------------------
# The same program read through libatspi as Orca reads it (tests/a11y): Tab walks, dialogs' focus,
# alerts, and the desktop's settings from a test settings portal. About a minute on two cores.
# Not in the sanitizer lane: it asks what the program announces, which the instrumentation does not
# change, while the instrumented program under Xvfb would add minutes; desktop_session_test runs the
# instrumented program end to end.
if(NOT MEROVANE_SANITIZE)
  # Debian's interpreter: python3-gi and the AT-SPI introspection data are installed for it.
  find_program(MEROVANE_SYSTEM_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
  if(DBUS_RUN_SESSION_EXECUTABLE AND MEROVANE_SYSTEM_PYTHON3)
    add_test(NAME screen_reader_test
      COMMAND ${DBUS_RUN_SESSION_EXECUTABLE} -- ${PROJECT_SOURCE_DIR}/tests/storage/run_with_keyring.sh
              ${MEROVANE_SYSTEM_PYTHON3} ${PROJECT_SOURCE_DIR}/tests/a11y/screen_reader_test.py
              --client $<TARGET_FILE:MerovaneCRMEndToEnd>
              --devserver $<TARGET_FILE:merovane-devserver>
              --port ${MEROVANE_E2E_PORT} --source ${PROJECT_SOURCE_DIR})
  else()
    add_test(NAME screen_reader_test
      COMMAND sh -c "echo 'dbus-run-session or /usr/bin/python3 is missing: install dbus-bin and python3-pyatspi (scripts/test does).' >&2; exit 1")
  endif()
  set_tests_properties(screen_reader_test PROPERTIES
    ENVIRONMENT "QT_LOGGING_RULES=qt.qpa.*=false;PYTHONDONTWRITEBYTECODE=1"
    RESOURCE_LOCK merovane_e2e_port
    TIMEOUT 600)
endif()

# --- A real X server -----------------------------------------------------------------------------
add_executable(unmapped_window_test ${host_test_dir}/unmapped_window_test.cpp)
target_link_libraries(unmapped_window_test PRIVATE TestSupport PkgConfig::XCB)
find_program(XVFB_RUN_EXECUTABLE xvfb-run)
if(XVFB_RUN_EXECUTABLE)
  add_test(NAME unmapped_window_test
    COMMAND ${XVFB_RUN_EXECUTABLE} -a -s "-screen 0 640x480x24" $<TARGET_FILE:unmapped_window_test>)
else()
  add_test(NAME unmapped_window_test
    COMMAND sh -c "echo 'xvfb-run is not installed: install the package xvfb (scripts/test does).' >&2; exit 1")
endif()
set_tests_properties(unmapped_window_test PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_LOGGING_RULES=qt.qpa.*=false" TIMEOUT 120)

# --- The installed program ----------------------------------------------------------------------
if(MEROVANE_SANITIZE)
  return()  # the sanitizer build installs and packages nothing
endif()
# Once installed with `cmake --install` into a temporary prefix, once as the Debian package that
# CPack builds from this tree (about 20 s: stripping, dpkg-shlibdeps, compression).
add_executable(installed_program_test
  ${host_test_dir}/installed_program_test.cpp
  ${host_test_dir}/accessibility_tree.cpp ${host_test_dir}/accessibility_tree.h
  ${host_test_dir}/x_display.cpp ${host_test_dir}/x_display.h)
target_link_libraries(installed_program_test PRIVATE Qt6::Gui Qt6::DBus Qt6::Test PkgConfig::XCB)
add_dependencies(installed_program_test MerovaneCRM merovane-icons merovane-packaging-files)
# The fonts the build embeds, each of which the copyright file must license.
get_property(embedded_fonts GLOBAL PROPERTY MEROVANE_EMBEDDED_FONTS)
string(REPLACE ";" "," embedded_fonts "${embedded_fonts}")
target_compile_definitions(installed_program_test PRIVATE MEROVANE_EMBEDDED_FONTS="${embedded_fonts}")

foreach(mode install deb)
  add_test(NAME installed_program_${mode}_test
    COMMAND ${DBUS_RUN_SESSION_EXECUTABLE} -- ${PROJECT_SOURCE_DIR}/tests/storage/run_with_keyring.sh
            $<TARGET_FILE:installed_program_test> ${mode} ${PROJECT_BINARY_DIR})
  set_tests_properties(installed_program_${mode}_test PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false"
    TIMEOUT 600)
endforeach()
