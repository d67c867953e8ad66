# The report reads the tray's hot-key state (ui/menubar) and writes to a clipboard double.
target_link_libraries(${name} PRIVATE velmor_ui platform_testing)
