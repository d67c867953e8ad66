# The expanded wall's and the popover's day share on the offscreen platform over a 60-day store, the
# cohort and share services on the tests' fake service (so it stands on test_support).
target_link_libraries(${name} PRIVATE velmor_ui test_support)
