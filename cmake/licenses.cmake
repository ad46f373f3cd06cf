# The third-party pieces the program ships and their licences, made into
#   <build>/packaging/copyright   the Debian copyright file (machine-readable format), and
#   <build>/packaging/Licenses/   one text per piece with its full licence, for the macOS bundle,
#                                 which carries the libraries it links as well.
# Every font the build embeds must match the files of a piece here, or configuring fails; the
# installation test checks the installed copyright file the same way.

include_guard(GLOBAL)
include(${PROJECT_SOURCE_DIR}/cmake/fonts.cmake)

merovane_node_modules(merovane_modules)
set(merovane_licenses ${PROJECT_SOURCE_DIR}/packaging/licenses)

# name | what of it ships (file pattern) | copyright ("@" + a file: its first line) | licence |
# embedded (in libApp) and/or linked (a library beside it in the macOS bundle; a dependency of
# the Debian package, whose own copyright file covers it)
set(MEROVANE_THIRD_PARTY
  "Plus Jakarta Sans|fonts/PlusJakartaSans-*.ttf|@${merovane_modules}/@expo-google-fonts/plus-jakarta-sans/LICENSE_FONT|OFL-1.1|embedded"
  "Sora|fonts/Sora-*.ttf|@${merovane_modules}/@expo-google-fonts/sora/LICENSE_FONT|OFL-1.1|embedded"
  "JetBrains Mono|fonts/JetBrainsMono-*.ttf|@${merovane_modules}/@expo-google-fonts/jetbrains-mono/LICENSE_FONT|OFL-1.1|embedded"
  "Material Icons|fonts/MaterialIcons-Regular.ttf|Google LLC|Apache-2.0|embedded"
  "material-color-utilities|app/core/theme/material_color/*|2021-2022 Google LLC|Apache-2.0|embedded"
  "nlohmann/json|nlohmann/*|2013-2022 Niels Lohmann, 2009 Florian Loitsch, 2008-2009 Bjoern Hoehrmann|Expat|embedded"
  "QCoro|qcoro/*|2021-2022 Daniel Vrátil|Expat|embedded linked"
  "Qt 6|Qt*|The Qt Company Ltd. and other contributors|LGPL-3|linked"
  "QtKeychain|qt6keychain|2011-2015 Frank Osterfeld, 2016 Mathias Hasselmann, 2018 François Revol|BSD-2-Clause|linked"
  "libqrencode|qrencode|2006-2017 Kentaro Fukuchi|LGPL-2.1+|linked"
)

# The full text of a licence.
function(merovane_license_text id out)
  if(id STREQUAL "OFL-1.1")
    file(READ "${merovane_modules}/@expo-google-fonts/sora/LICENSE_FONT" text)
    string(FIND "${text}" "SIL OPEN FONT LICENSE Version 1.1" start)
    string(SUBSTRING "${text}" ${start} -1 text)
  elseif(id STREQUAL "Apache-2.0")
    file(READ "${merovane_modules}/material-design-icons-iconfont/LICENSE" text)
  elseif(id STREQUAL "Expat")
    file(READ "${merovane_licenses}/MIT.txt" text)
  elseif(id STREQUAL "BSD-2-Clause")
    file(READ "${merovane_licenses}/BSD-2-Clause.txt" text)
  elseif(id STREQUAL "LGPL-3")
    # The LGPL 3 adds to the GPL 3: both go with the program.
    file(READ "${merovane_licenses}/LGPL-3.0.txt" lgpl)
    file(READ "${merovane_licenses}/GPL-3.0.txt" gpl)
    set(text "${lgpl}\n\n${gpl}")
  elseif(id STREQUAL "LGPL-2.1+")
    file(READ "${merovane_licenses}/LGPL-2.1.txt" text)
  else()
    message(FATAL_ERROR "No text for the licence ${id} (cmake/licenses.cmake)")
  endif()
  string(STRIP "${text}" text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Text as the body of a field of the copyright format: every line indented, empty lines as " .".
function(merovane_field_body text out)
  string(REPLACE "\r" "" text "${text}")
  string(STRIP "${text}" text)
  set(previous "")
  while(NOT previous STREQUAL text)
    set(previous "${text}")
    string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" text "${text}")
  endwhile()
  string(REPLACE "\n" "\n " text "${text}")
  set(${out} " ${text}" PARENT_SCOPE)
endfunction()

function(merovane_write_licenses)
  set(generated ${PROJECT_BINARY_DIR}/packaging)
  set(copyright "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: MerovaneCRM
Source: https://merovane.com
Comment: The program links libraries of Debian's packages, whose copyright files cover them:")
  set(files "Files: *
Copyright: © ${MEROVANE_RELEASE_YEAR} Merovane
License: proprietary
 All rights reserved.
")
  set(used_ids "")
  set(patterns "")
  file(REMOVE_RECURSE ${generated}/Licenses)
  foreach(entry IN LISTS MEROVANE_THIRD_PARTY)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 name)
    list(GET fields 1 pattern)
    list(GET fields 2 holder)
    list(GET fields 3 id)
    list(GET fields 4 how)
    if(holder MATCHES "^@(.*)")
      file(STRINGS "${CMAKE_MATCH_1}" lines LIMIT_COUNT 1)
      list(GET lines 0 holder)
      string(REGEX REPLACE "^Copyright (\\(c\\) )?" "" holder "${holder}")
    endif()
    merovane_license_text(${id} text)
    # The bundle's text: what it is, whose, and the whole licence.
    string(REGEX REPLACE "[^A-Za-z0-9.+-]+" "-" file_name "${name}")
    string(REGEX REPLACE "-+$" "" file_name "${file_name}")
    file(WRITE ${generated}/Licenses/${file_name}.txt "${name}\nCopyright: ${holder}\nLicense: ${id}\n\n${text}\n")
    if(how MATCHES "linked")
      string(APPEND copyright "\n ${name} (${id})")
    endif()
    if(NOT how MATCHES "embedded")
      continue()
    endif()
    list(APPEND patterns "${pattern}")
    string(APPEND files "
Files: ${pattern}
Copyright: ${holder}
License: ${id}
Comment: ${name}, embedded in the program's library.
")
    list(APPEND used_ids ${id})
  endforeach()
  list(REMOVE_DUPLICATES used_ids)
  set(license_paragraphs "")
  foreach(id IN LISTS used_ids)
    if(id STREQUAL "Apache-2.0")
      set(body " On Debian systems, the complete text of the Apache License, Version 2.0,\n can be found in \"/usr/share/common-licenses/Apache-2.0\".")
    else()
      merovane_license_text(${id} text)
      merovane_field_body("${text}" body)
    endif()
    string(APPEND license_paragraphs "\nLicense: ${id}\n${body}\n")
  endforeach()
  file(WRITE ${generated}/copyright "${copyright}\n\n${files}${license_paragraphs}")

  # Every embedded font has a licence.
  get_property(fonts GLOBAL PROPERTY MEROVANE_EMBEDDED_FONTS)
  foreach(font IN LISTS fonts)
    set(covered OFF)
    foreach(pattern IN LISTS patterns)
      string(REPLACE "." "\\." regex "${pattern}")
      string(REPLACE "*" ".*" regex "${regex}")
      if(font MATCHES "^${regex}$")
        set(covered ON)
      endif()
    endforeach()
    if(NOT covered)
      message(FATAL_ERROR "The embedded font ${font} has no licence in cmake/licenses.cmake")
    endif()
  endforeach()
endfunction()
