# The QR code test reads the widget's output back with zbar, a decoder used by tests only.
pkg_check_modules(ZBAR REQUIRED IMPORTED_TARGET zbar)
target_link_libraries(tst_qr_code PRIVATE PkgConfig::ZBAR)

if(MEROVANE_SANITIZE)
  return()  # the gallery is pictures for people to look at
endif()

# The widget-kit gallery: renders the kit and the sign-in frame in the light and the dark theme,
# at 1x and 2x, to PNGs under <build>/ui-gallery for a person to look at. It checks nothing
# beyond "renders without crashing", so it is no test: the program is built with the tests, and
# the target ui-gallery runs it (cmake --build <build> --target ui-gallery).
add_executable(ui_gallery ${CMAKE_CURRENT_LIST_DIR}/ui_gallery.cpp)
target_link_libraries(ui_gallery PRIVATE TestSupport)
add_custom_target(ui-gallery
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen "QT_LOGGING_RULES=qt.qpa.*=false"
          $<TARGET_FILE:ui_gallery> --scale 1 --out ${PROJECT_BINARY_DIR}/ui-gallery
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen "QT_LOGGING_RULES=qt.qpa.*=false"
          $<TARGET_FILE:ui_gallery> --scale 2 --out ${PROJECT_BINARY_DIR}/ui-gallery
  DEPENDS ui_gallery
  COMMENT "Rendering the widget kit to ${PROJECT_BINARY_DIR}/ui-gallery"
  VERBATIM)

