# The appearance double stands in for the desktop.
target_link_libraries(${name} PRIVATE platform_testing Qt6::Widgets)
