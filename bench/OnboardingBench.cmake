# The onboarding window on the test desktop, driven through XTest; run it through
# tests/run-in-session.sh.
target_link_libraries(${name} PRIVATE velmor_ui platform_testing)
