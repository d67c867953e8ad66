# The onboarding account screen against the tests' fake service and fake Google, storing each
# session in the real keyring: run it inside tests/run-in-session.sh.
target_link_libraries(${name} PRIVATE velmor_ui test_support)
