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
