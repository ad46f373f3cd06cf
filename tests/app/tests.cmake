# Every Qt logging category on: the secrets check must see all that Qt and the client would print.
set_tests_properties(tst_secrets_in_logs PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=*.debug=true")

# The soak run, out of the default run: `ctest --test-dir build/test -C soak -L soak`.
# MEROVANE_SOAK_ROUNDS shortens it (the 10 % check needs at least 50 rounds).
add_executable(soak_sign_in_cycles ${CMAKE_CURRENT_LIST_DIR}/soak_sign_in_cycles.cpp)
target_link_libraries(soak_sign_in_cycles PRIVATE TestSupport)
add_test(NAME soak_sign_in_cycles COMMAND soak_sign_in_cycles CONFIGURATIONS soak)
set_tests_properties(soak_sign_in_cycles PROPERTIES
  LABELS soak
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false"
  TIMEOUT 1800)
