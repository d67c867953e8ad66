# The popover's content on the offscreen platform over a 60-day store; the appearance, accessibility
# and workspace doubles stand in for the desktop.
target_link_libraries(${name} PRIVATE velmor_ui platform_testing)
