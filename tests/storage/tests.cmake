# The real secure store (host/keychain_store.cpp over QtKeychain) against a throw-away Secret
# Service: run_with_keyring.sh starts gnome-keyring-daemon with a temporary HOME on the private
# session bus of dbus-run-session, so the developer's own keyring is never used.
set(keychain_test_dir ${CMAKE_CURRENT_LIST_DIR})

add_executable(keychain_store_test
  ${keychain_test_dir}/keychain_store_test.cpp
  ${PROJECT_SOURCE_DIR}/host/keychain_store.cpp
  ${PROJECT_SOURCE_DIR}/host/keychain_store.h)
target_include_directories(keychain_store_test PRIVATE ${PROJECT_SOURCE_DIR}/host)
target_link_libraries(keychain_store_test PRIVATE TestSupport Qt6Keychain::Qt6Keychain)
target_compile_definitions(keychain_store_test PRIVATE
  MEROVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  MEROVANE_BINARY_DIR="${PROJECT_BINARY_DIR}")

find_program(DBUS_RUN_SESSION_EXECUTABLE dbus-run-session)
if(DBUS_RUN_SESSION_EXECUTABLE)
  add_test(NAME keychain_store_test
    COMMAND ${DBUS_RUN_SESSION_EXECUTABLE} -- ${keychain_test_dir}/run_with_keyring.sh
            $<TARGET_FILE:keychain_store_test>)
else()
  add_test(NAME keychain_store_test
    COMMAND sh -c "echo 'dbus-run-session is not installed: install the package dbus-bin (scripts/test does).' >&2; exit 1")
endif()
set_tests_properties(keychain_store_test PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
  TIMEOUT 60)

# The same store with no Secret Service at all: a private bus that activates nothing.
add_executable(keychain_absent_test
  ${keychain_test_dir}/keychain_absent_test.cpp
  ${PROJECT_SOURCE_DIR}/host/keychain_store.cpp
  ${PROJECT_SOURCE_DIR}/host/keychain_store.h)
target_include_directories(keychain_absent_test PRIVATE ${PROJECT_SOURCE_DIR}/host)
target_link_libraries(keychain_absent_test PRIVATE TestSupport Qt6Keychain::Qt6Keychain)
if(DBUS_RUN_SESSION_EXECUTABLE)
  add_test(NAME keychain_absent_test
    COMMAND ${DBUS_RUN_SESSION_EXECUTABLE} --config-file=${keychain_test_dir}/bus_without_services.conf --
            $<TARGET_FILE:keychain_absent_test>)
  set_tests_properties(keychain_absent_test PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
endif()

# The same store with the keyring locked and its unlock prompt refused.
add_executable(keychain_locked_test
  ${keychain_test_dir}/keychain_locked_test.cpp
  ${PROJECT_SOURCE_DIR}/host/keychain_store.cpp
  ${PROJECT_SOURCE_DIR}/host/keychain_store.h)
target_include_directories(keychain_locked_test PRIVATE ${PROJECT_SOURCE_DIR}/host)
target_link_libraries(keychain_locked_test PRIVATE TestSupport Qt6Keychain::Qt6Keychain)
if(DBUS_RUN_SESSION_EXECUTABLE)
  add_test(NAME keychain_locked_test
    COMMAND ${DBUS_RUN_SESSION_EXECUTABLE} -- ${keychain_test_dir}/run_with_keyring.sh --encrypted
            $<TARGET_FILE:keychain_locked_test>)
  set_tests_properties(keychain_locked_test PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
endif()

# A keyring that asks: a Secret Service whose prompts the test answers (test_secret_service.py),
# started by the test itself on the private bus that run_with_keyring.sh --scripted checks.
# keychain_prompt_test: the store alone; keyring_session_test: the program's start-up and window
# against the development server.
foreach(test keychain_prompt_test keyring_session_test)
  add_executable(${test} ${keychain_test_dir}/${test}.cpp)
  target_link_libraries(${test} PRIVATE MerovaneHost TestSupport)
  if(DBUS_RUN_SESSION_EXECUTABLE)
    add_test(NAME ${test}
      COMMAND ${DBUS_RUN_SESSION_EXECUTABLE} -- ${keychain_test_dir}/run_with_keyring.sh --scripted
              $<TARGET_FILE:${test}>)
    set_tests_properties(${test} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false" TIMEOUT 180)
  endif()
endforeach()
add_dependencies(keyring_session_test merovane-devserver)
