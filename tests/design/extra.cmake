# The fake portal and the portal back end's tests speak D-Bus; signal spies come from Qt Test.
find_package(Qt6 REQUIRED COMPONENTS Test)
target_link_libraries(${suite} PRIVATE Qt6::DBus Qt6::Test)
# The gallery program that accessibility-bus tests read from outside (".cc" keeps it out of the
# test executable's own sources).
add_executable(design_gallery ${CMAKE_CURRENT_LIST_DIR}/design_gallery.cc)
target_link_libraries(design_gallery PRIVATE velmor)
add_dependencies(${suite} design_gallery)
target_compile_definitions(${suite} PRIVATE DESIGN_GALLERY_PATH="$<TARGET_FILE:design_gallery>")
