# The recap scheduler against the desktop's real services: logind faked on a bus of the test's own,
# and the session's notification daemon, which the desktop tests share one at a time.
target_link_libraries(${suite} PRIVATE Qt6::DBus)
list(APPEND suite_properties LABELS desktop RESOURCE_LOCK desktop)
