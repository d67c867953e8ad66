# The mentor as the shell wires it, over the tests' chat fixture on the test desktop (run inside
# tests/run-in-session.sh), signed in to the tests' fake service.
target_link_libraries(${name} PRIVATE test_support)
target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/desktop/DesktopSupport.cpp)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/desktop ${CMAKE_SOURCE_DIR}/tests/ui/mentor)
if(TARGET chat_fixture)
  add_dependencies(${name} chat_fixture)
  target_compile_definitions(${name} PRIVATE CHAT_FIXTURE_PATH="$<TARGET_FILE:chat_fixture>")
endif()
