# Drives the X server through XTest; run inside the test session (tests/run-in-session.sh).
target_link_libraries(${name} PRIVATE platform_testing Qt6::Gui)
