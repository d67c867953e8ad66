# The lab's widgets on the offscreen platform; the appearance and analytics doubles stand in for the desktop.
target_link_libraries(${name} PRIVATE velmor_ui platform_testing)
