# The layer check runs cmake on copies of a small fixture tree.
target_compile_definitions(tst_layer_check PRIVATE MEROVANE_CMAKE_COMMAND="${CMAKE_COMMAND}")
