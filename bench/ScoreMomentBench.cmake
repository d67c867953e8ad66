# The score moment on the test desktop: glyph_probe (from the tests) beside the chat fixture under
# xcompmgr -n. Run inside the test session: tests/run-in-session.sh build-release/bench/ScoreMomentBench.
target_link_libraries(${name} PRIVATE velmor_ui test_support)
add_dependencies(${name} glyph_probe chat_fixture)
target_compile_definitions(${name} PRIVATE GLYPH_PROBE_PATH="$<TARGET_FILE:glyph_probe>"
                           CHAT_FIXTURE_PATH="$<TARGET_FILE:chat_fixture>")
