# The appearance double stands in for the desktop.
target_link_libraries(${name} PRIVATE velmor_ui platform_testing)
