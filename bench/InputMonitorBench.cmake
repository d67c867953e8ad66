# Drives the X server through XTest; run inside the test session (tests/run-in-session.sh), which
# starts the X server.
target_link_libraries(${name} PRIVATE platform_testing Qt6::Gui)
