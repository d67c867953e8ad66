# The wake test speaks to a fake logind on a bus of its own.
target_link_libraries(${suite} PRIVATE Qt6::DBus)
