# Drives Chromium (the page served by the tests' loopback server) and the tests' chat fixture on the
# test desktop.
target_link_libraries(${name} PRIVATE test_support)
if(TARGET chat_fixture)
  add_dependencies(${name} chat_fixture)
  target_compile_definitions(${name} PRIVATE CHAT_FIXTURE_PATH="$<TARGET_FILE:chat_fixture>")
endif()
