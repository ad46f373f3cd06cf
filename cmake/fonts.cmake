# Embeds the client's font families as Qt resources under ":/fonts/".
#
# The font files come from the npm packages pinned by package-lock.json, so the
# exact bytes are reproducible; `npm ci` puts them into node_modules, which is not
# versioned. MEROVANE_NODE_MODULES may point elsewhere (e.g. a shared install).

include_guard(GLOBAL)

# Where `npm ci` put the packages.
function(merovane_node_modules out)
  if(DEFINED MEROVANE_NODE_MODULES)
    set(${out} "${MEROVANE_NODE_MODULES}" PARENT_SCOPE)
  else()
    set(${out} "${PROJECT_SOURCE_DIR}/node_modules" PARENT_SCOPE)
  endif()
endfunction()

function(merovane_add_fonts target)
  merovane_node_modules(modules)

  # Pairs of <path under node_modules> <resource alias>.
  set(fonts
    "@expo-google-fonts/plus-jakarta-sans/400Regular/PlusJakartaSans_400Regular.ttf"
    "fonts/PlusJakartaSans-Regular.ttf"
    "@expo-google-fonts/plus-jakarta-sans/500Medium/PlusJakartaSans_500Medium.ttf"
    "fonts/PlusJakartaSans-Medium.ttf"
    "@expo-google-fonts/plus-jakarta-sans/600SemiBold/PlusJakartaSans_600SemiBold.ttf"
    "fonts/PlusJakartaSans-SemiBold.ttf"
    "@expo-google-fonts/plus-jakarta-sans/700Bold/PlusJakartaSans_700Bold.ttf"
    "fonts/PlusJakartaSans-Bold.ttf"
    "@expo-google-fonts/sora/600SemiBold/Sora_600SemiBold.ttf"
    "fonts/Sora-SemiBold.ttf"
    "@expo-google-fonts/sora/700Bold/Sora_700Bold.ttf"
    "fonts/Sora-Bold.ttf"
    "@expo-google-fonts/jetbrains-mono/600SemiBold/JetBrainsMono_600SemiBold.ttf"
    "fonts/JetBrainsMono-SemiBold.ttf"
    "material-design-icons-iconfont/dist/fonts/MaterialIcons-Regular.ttf"
    "fonts/MaterialIcons-Regular.ttf"
  )

  set(files "")
  list(LENGTH fonts count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET fonts ${i} relative)
    list(GET fonts ${j} alias)
    set(file "${modules}/${relative}")
    if(NOT EXISTS "${file}")
      message(FATAL_ERROR
        "Font file not found: ${file}\n"
        "The fonts come from the npm packages pinned by package-lock.json: "
        "run npm ci (scripts/test or scripts/run do it) in ${PROJECT_SOURCE_DIR}.")
    endif()
    set_source_files_properties("${file}" PROPERTIES QT_RESOURCE_ALIAS "${alias}")
    list(APPEND files "${file}")
    # The licences (cmake/licenses.cmake) and the installation test check every one of them.
    set_property(GLOBAL APPEND PROPERTY MEROVANE_EMBEDDED_FONTS "${alias}")
  endforeach()

  # Uncompressed, so the font database reads them in place (fonts.cpp) instead of from a copy.
  qt_add_resources(${target} "fonts" PREFIX "/" FILES ${files} OPTIONS --no-compress)
endfunction()
