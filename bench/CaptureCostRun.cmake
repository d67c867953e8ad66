# Drives Chromium and the chat fixture on the test desktop; the page is served by the tests' loopback
# server.
target_link_libraries(${name} PRIVATE test_support)
add_dependencies(${name} chat_fixture)
target_compile_definitions(${name} PRIVATE CHAT_FIXTURE_PATH="$<TARGET_FILE:chat_fixture>")
