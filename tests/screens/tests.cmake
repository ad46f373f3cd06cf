if(MEROVANE_SANITIZE)
  return()  # pictures for people to look at; the sanitizer build runs the checks only
endif()

# Three programs render what people see, in both themes and both languages, to PNGs for a person
# to look at (the widget kit's ui_gallery is the fourth, under tests/core/ui):
#   screen_shots   the screens of the navigation, sign-in, home and the loaded profile
#   profile_shots  the profile screen's views and the sessions section's states
#   sheet_shots    every state of the edit sheets and the two-factor dialogs
# They are built with the tests; the target screenshots runs all three into one gallery,
# <build>/screenshots (profile/ and sheets/ beside the screens).
set(shot_programs screen_shots profile_shots sheet_shots)
foreach(program IN LISTS shot_programs)
  add_executable(${program} ${CMAKE_CURRENT_LIST_DIR}/${program}.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shots.cpp ${CMAKE_CURRENT_LIST_DIR}/shots.h)
  target_link_libraries(${program} PRIVATE TestSupport)
  target_compile_definitions(${program} PRIVATE
    MEROVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    MEROVANE_BINARY_DIR="${PROJECT_BINARY_DIR}")
endforeach()

set(shot_environment QT_QPA_PLATFORM=offscreen "QT_LOGGING_RULES=qt.qpa.*=false")
add_custom_target(screenshots
  COMMAND ${CMAKE_COMMAND} -E env ${shot_environment}
          $<TARGET_FILE:screen_shots> --out ${PROJECT_BINARY_DIR}/screenshots
  COMMAND ${CMAKE_COMMAND} -E env ${shot_environment}
          $<TARGET_FILE:profile_shots> --out ${PROJECT_BINARY_DIR}/screenshots/profile
  COMMAND ${CMAKE_COMMAND} -E env ${shot_environment}
          $<TARGET_FILE:sheet_shots> --out ${PROJECT_BINARY_DIR}/screenshots/sheets
  DEPENDS ${shot_programs}
  COMMENT "Rendering every screen, sheet and dialog to ${PROJECT_BINARY_DIR}/screenshots"
  VERBATIM)

# Each program once, in one theme and language, as a test: a screen that no longer comes up
# (the profile still loading, a dialog state missing) fails it.
foreach(program IN LISTS shot_programs)
  add_test(NAME ${program}_come_up
    COMMAND ${program} --theme dark --language hu --out ${CMAKE_CURRENT_BINARY_DIR}/${program}-check)
  set_tests_properties(${program}_come_up PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false"
    TIMEOUT 300)
endforeach()
