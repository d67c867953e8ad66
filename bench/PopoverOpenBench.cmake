# The status item and its popover on the test desktop (Xvfb, trayer), driven through XTest; run it
# through tests/run-in-session.sh.
target_link_libraries(${name} PRIVATE velmor_ui platform_testing)
