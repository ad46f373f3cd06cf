# The QR code test reads the widget's output back with zbar, a decoder used by tests only.
pkg_check_modules(ZBAR REQUIRED IMPORTED_TARGET zbar)
target_link_libraries(tst_qr_code PRIVATE PkgConfig::ZBAR)

if(MEROVANE_SANITIZE)
  return()  # the gallery is pictures for people to look at
endif()

# The widget-kit gallery: renders the kit and the sign-in frame in the light and the dark theme,
# at 1x and 2x, to PNGs under <build>/ui-gallery for a person to look at. It checks nothing
# beyond "renders without crashing", so it is not named tst_*.
add_executable(ui_gallery ${CMAKE_CURRENT_LIST_DIR}/ui_gallery.cpp)
target_link_libraries(ui_gallery PRIVATE TestSupport)
foreach(scale 1 2)
  add_test(NAME ui_gallery_${scale}x
    COMMAND ui_gallery --scale ${scale} --out ${PROJECT_BINARY_DIR}/ui-gallery)
  set_tests_properties(ui_gallery_${scale}x PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false"
    TIMEOUT 120)
endforeach()
