if(MEROVANE_SANITIZE)
  return()  # pictures for people to look at; the sanitizer build runs the checks only
endif()

# The screens of the navigation and sign-in flow, rendered in both themes and both languages to
# PNGs under <build>/screenshots for a person to look at. It checks only that every screen
# renders, so it is no test: the program is built with the tests, and the target screenshots
# runs it (cmake --build <build> --target screenshots).
add_executable(screen_shots ${CMAKE_CURRENT_LIST_DIR}/screen_shots.cpp)
target_link_libraries(screen_shots PRIVATE TestSupport)
target_compile_definitions(screen_shots PRIVATE
  MEROVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  MEROVANE_BINARY_DIR="${PROJECT_BINARY_DIR}")
add_custom_target(screenshots
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen "QT_LOGGING_RULES=qt.qpa.*=false"
          $<TARGET_FILE:screen_shots> --out ${PROJECT_BINARY_DIR}/screenshots
  DEPENDS screen_shots
  COMMENT "Rendering the screens to ${PROJECT_BINARY_DIR}/screenshots"
  VERBATIM)

# The profile's edit sheets and two-factor dialogs in every state, both themes and both languages,
# to PNGs under <build>/sheet-shots. Built with the tests, run by hand, not by ctest.
add_executable(sheet_shots ${CMAKE_CURRENT_LIST_DIR}/sheet_shots.cpp)
target_link_libraries(sheet_shots PRIVATE TestSupport)
target_compile_definitions(sheet_shots PRIVATE MEROVANE_BINARY_DIR="${PROJECT_BINARY_DIR}")

# The profile screen the same way, beside them: a program to run by hand, not part of ctest.
add_executable(profile_shots ${CMAKE_CURRENT_LIST_DIR}/profile_shots.cpp)
target_link_libraries(profile_shots PRIVATE TestSupport)
target_compile_definitions(profile_shots PRIVATE
  MEROVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  MEROVANE_BINARY_DIR="${PROJECT_BINARY_DIR}")
