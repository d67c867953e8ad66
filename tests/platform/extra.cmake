# The display-session tests serve a fake logind over D-Bus.
target_link_libraries(${suite} PRIVATE Qt6::DBus)
