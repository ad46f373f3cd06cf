# The test support starts the development server from this build tree, so it needs the tree's
# location and the server itself built first.
target_compile_definitions(TestSupport PRIVATE MEROVANE_BINARY_DIR="${PROJECT_BINARY_DIR}")
if(TARGET merovane-devserver)
  add_dependencies(TestSupport merovane-devserver)
endif()
