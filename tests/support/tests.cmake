# The test support starts the development server from this build tree, so it needs the tree's
# location and the server itself built first.
target_compile_definitions(TestSupport PRIVATE MEROVANE_BINARY_DIR="${PROJECT_BINARY_DIR}")
if(TARGET merovane-devserver)
  add_dependencies(TestSupport merovane-devserver)
endif()

# The scripted Secret Service speaks D-Bus, which only the Linux build has.
if(MEROVANE_LINUX)
  target_link_libraries(TestSupport PUBLIC Qt6::DBus)
  target_compile_definitions(TestSupport PRIVATE MEROVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
else()
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/test_secret_service.cpp PROPERTIES HEADER_FILE_ONLY ON)
endif()
