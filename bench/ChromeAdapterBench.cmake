# Drives Chromium on the test desktop; the page is served by the tests' loopback server.
target_link_libraries(${name} PRIVATE test_support)
