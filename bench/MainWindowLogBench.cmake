# The main window and the log's views, on the test desktop's X server.
target_link_libraries(${name} PRIVATE velmor_ui)
