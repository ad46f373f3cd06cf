# Installation and the Debian package.
#
# Linux: bin/MerovaneCRM finds lib/<multiarch>/merovanecrm/libApp.so (a private folder, no
# ldconfig) through a relative RPATH, so the tree
# works under any prefix (cmake --install --prefix DIR, or the .deb under /usr). The desktop
# entry, the AppStream metainfo, the hicolor icons, the manual page and the Debian copyright and
# changelog go under share/. macOS: the app bundle with libApp.dylib in Contents/Frameworks and
# the licence texts in Contents/Resources/Licenses; macdeployqt adds the Qt frameworks.

include_guard(GLOBAL)
include(GNUInstallDirs)

set(MEROVANE_PACKAGE_MAINTAINER "MerovaneCRM developers <dev@merovane.com>" CACHE STRING
  "Maintainer named in the Debian package")
string(TIMESTAMP merovane_today "%Y-%m-%d" UTC)
set(MEROVANE_RELEASE_DATE "${merovane_today}" CACHE STRING
  "Release date in the metainfo and the manual page (default: today, or SOURCE_DATE_EPOCH)")

string(SUBSTRING "${MEROVANE_RELEASE_DATE}" 0 4 MEROVANE_RELEASE_YEAR)
# The Debian copyright file and the bundle's licence texts of every third-party piece shipped.
include(${PROJECT_SOURCE_DIR}/cmake/licenses.cmake)
merovane_write_licenses()

if(APPLE)
  install(TARGETS MerovaneCRM BUNDLE DESTINATION .)
  install(TARGETS App LIBRARY DESTINATION MerovaneCRM.app/Contents/Frameworks)
  install(DIRECTORY ${PROJECT_BINARY_DIR}/packaging/Licenses DESTINATION MerovaneCRM.app/Contents/Resources)
  return()
endif()

if(CMAKE_LIBRARY_ARCHITECTURE)
  set(MEROVANE_PRIVATE_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/merovanecrm)
else()
  set(MEROVANE_PRIVATE_LIBDIR lib/merovanecrm)
endif()
set_target_properties(MerovaneCRM PROPERTIES INSTALL_RPATH "$ORIGIN/../${MEROVANE_PRIVATE_LIBDIR}")
install(TARGETS MerovaneCRM RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS App LIBRARY DESTINATION ${MEROVANE_PRIVATE_LIBDIR} NAMELINK_SKIP)

set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging/linux)
set(generated_dir ${PROJECT_BINARY_DIR}/packaging)
configure_file(${packaging_dir}/com.merovane.MerovaneCRM.metainfo.xml.in
  ${generated_dir}/${MEROVANE_APP_ID}.metainfo.xml @ONLY)
configure_file(${packaging_dir}/MerovaneCRM.1.in ${generated_dir}/MerovaneCRM.1 @ONLY)

# Debian wants the changelog and the manual page compressed with gzip -9n (no name, no time).
string(REPLACE "~" "" MEROVANE_DEB_VERSION "${PROJECT_VERSION}-${MEROVANE_BUILD_NUMBER}")
string(TIMESTAMP MEROVANE_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${packaging_dir}/changelog.Debian.in ${generated_dir}/changelog.Debian @ONLY)
find_program(GZIP_EXECUTABLE gzip)
if(GZIP_EXECUTABLE)
  foreach(name changelog.Debian MerovaneCRM.1)
    add_custom_command(OUTPUT ${generated_dir}/${name}.gz
      COMMAND ${GZIP_EXECUTABLE} -9nc ${generated_dir}/${name} > ${generated_dir}/${name}.gz
      DEPENDS ${generated_dir}/${name})
  endforeach()
  add_custom_target(merovane-packaging-files ALL
    DEPENDS ${generated_dir}/changelog.Debian.gz ${generated_dir}/MerovaneCRM.1.gz)
  install(FILES ${generated_dir}/MerovaneCRM.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${generated_dir}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/merovanecrm)
else()
  install(FILES ${generated_dir}/MerovaneCRM.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

install(FILES ${packaging_dir}/com.merovane.MerovaneCRM.desktop RENAME ${MEROVANE_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${generated_dir}/${MEROVANE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${MEROVANE_ICON_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${generated_dir}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/merovanecrm)

# The Debian package (scripts/package): dependencies from dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME merovanecrm)
set(CPACK_PACKAGE_VENDOR Merovane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${MEROVANE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client of the MerovaneCRM account area")
set(CPACK_PACKAGE_INSTALL_DIRECTORY merovanecrm)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${MEROVANE_BUILD_NUMBER})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://merovane.com)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The secure store needs a Secret Service; the toolkit's own texts come in Hungarian too; Qt's
# image plug-ins read avatar pictures in WebP, TIFF and the other formats beyond PNG, JPEG and GIF.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | keepassxc, qt6-translations-l10n, qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")
# CPack puts the summary first and indents these lines; an empty line separates paragraphs.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Create a MerovaneCRM account, sign in, and manage the account: display name,
e-mail address, password, avatar picture, two-factor sign-in by one-time
codes, the signed-in devices, the colour theme and the interface language.

The access token and the preferences are kept in the desktop's Secret
Service.")
include(CPack)
