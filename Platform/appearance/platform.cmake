# The no-portal fallback asks the platform theme, which only Qt's private API reaches.
target_link_libraries(platform PRIVATE Qt6::GuiPrivate)
# The fake portal of the tests serves the Settings interface on a bus of the test's own.
target_link_libraries(platform_testing PRIVATE Qt6::DBus)
