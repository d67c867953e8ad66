# The scripted accessibility service and workspace stand in for the desktop.
target_link_libraries(${name} PRIVATE platform_testing)
