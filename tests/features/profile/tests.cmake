# The profile end to end: the whole window against the development server, with the real secure
# store (host/keychain_store.cpp over QtKeychain) on a throw-away Secret Service, as in
# tests/storage: run_with_keyring.sh under dbus-run-session, never the developer's own keyring.
add_executable(profile_end_to_end
  ${CMAKE_CURRENT_LIST_DIR}/profile_end_to_end.cpp
  ${PROJECT_SOURCE_DIR}/host/keychain_store.cpp
  ${PROJECT_SOURCE_DIR}/host/keychain_store.h)
target_include_directories(profile_end_to_end PRIVATE ${PROJECT_SOURCE_DIR}/host)
target_link_libraries(profile_end_to_end PRIVATE TestSupport Qt6Keychain::Qt6Keychain)
target_compile_definitions(profile_end_to_end PRIVATE
  MEROVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  MEROVANE_BINARY_DIR="${PROJECT_BINARY_DIR}")

find_program(DBUS_RUN_SESSION_EXECUTABLE dbus-run-session)
if(DBUS_RUN_SESSION_EXECUTABLE)
  add_test(NAME profile_end_to_end
    COMMAND ${DBUS_RUN_SESSION_EXECUTABLE} -- ${PROJECT_SOURCE_DIR}/tests/storage/run_with_keyring.sh
            $<TARGET_FILE:profile_end_to_end>)
else()
  add_test(NAME profile_end_to_end
    COMMAND sh -c "echo 'dbus-run-session is not installed: install the package dbus-bin (scripts/test does).' >&2; exit 1")
endif()
set_tests_properties(profile_end_to_end PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false"
  TIMEOUT 120)
