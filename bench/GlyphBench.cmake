# The morph's clock in process; then, on the test desktop, glyph_probe beside the chat fixture (both
# from the tests), moved and still. Run inside the test session: tests/run-in-session.sh
# build-release/bench/GlyphBench [--seconds N].
target_link_libraries(${name} PRIVATE velmor_ui test_support)
add_dependencies(${name} glyph_probe chat_fixture)
target_compile_definitions(${name} PRIVATE GLYPH_PROBE_PATH="$<TARGET_FILE:glyph_probe>"
                           CHAT_FIXTURE_PATH="$<TARGET_FILE:chat_fixture>")
