# The canvas is a widget; the appearance double stands in for the desktop, and the tests' header-only
# icon-theme pin gives rewrite tiles their pencil.
target_link_libraries(${name} PRIVATE velmor_ui platform_testing)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
