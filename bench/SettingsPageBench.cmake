# The page's widgets on the offscreen platform; the appearance double stands in for the desktop.
target_link_libraries(${name} PRIVATE velmor_ui platform_testing)
