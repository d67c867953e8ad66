# The recap scheduler against the desktop's real services on buses of the test's own.
target_link_libraries(${suite} PRIVATE Qt6::DBus)
list(APPEND suite_properties LABELS desktop)
