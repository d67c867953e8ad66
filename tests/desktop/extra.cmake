# Tests on the test desktop (tests/run-in-session.sh: Xvfb, openbox, the accessibility bus, Chromium).
# They share the one desktop, so they never run at the same time. Fixture programs are ".cc" files,
# which the folder's test program does not take in.
add_executable(chat_fixture ${CMAKE_CURRENT_LIST_DIR}/fixtures/chat_fixture.cc)
target_link_libraries(chat_fixture PRIVATE Qt6::Widgets)
add_executable(atspi_fake_app ${CMAKE_CURRENT_LIST_DIR}/fixtures/atspi_fake_app.cc)
target_link_libraries(atspi_fake_app PRIVATE Qt6::Core Qt6::DBus)
add_executable(clipboard_fixture ${CMAKE_CURRENT_LIST_DIR}/fixtures/clipboard_fixture.cc)
target_link_libraries(clipboard_fixture PRIVATE platform Qt6::Widgets)
target_include_directories(clipboard_fixture PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(${suite} PRIVATE Qt6::DBus)
add_dependencies(${suite} chat_fixture atspi_fake_app)
target_compile_definitions(${suite} PRIVATE CHAT_FIXTURE_PATH="$<TARGET_FILE:chat_fixture>"
                           ATSPI_FAKE_APP_PATH="$<TARGET_FILE:atspi_fake_app>")
list(APPEND suite_properties LABELS desktop RESOURCE_LOCK desktop)

# The tests that drive Chromium (".cc" under chromium/) are a program of their own, labelled
# "chromium" as well.
file(GLOB chromium_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/chromium/*.cc)
if(chromium_sources)
  add_executable(desktop_chromium_tests ${chromium_sources} ${CMAKE_CURRENT_LIST_DIR}/DesktopSupport.cpp)
  target_link_libraries(desktop_chromium_tests PRIVATE test_support)
  target_compile_definitions(desktop_chromium_tests PRIVATE CHAT_FIXTURE_PATH="$<TARGET_FILE:chat_fixture>"
                             CLIPBOARD_FIXTURE_PATH="$<TARGET_FILE:clipboard_fixture>")
  add_dependencies(desktop_chromium_tests chat_fixture clipboard_fixture)
  set_target_properties(desktop_chromium_tests PROPERTIES CROSSCOMPILING_EMULATOR
    "${PONDREL_ENV_PROGRAM};QT_QPA_PLATFORM=offscreen;PONDREL_BUILD_DIR=${CMAKE_BINARY_DIR};ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/chromium/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  gtest_discover_tests(desktop_chromium_tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 180 RESOURCE_LOCK desktop)
  # A list-valued property does not survive gtest_discover_tests: the labels are set once the
  # discovered tests exist.
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/desktop_chromium_labels.cmake)
  file(WRITE ${labels_file} "foreach(t IN LISTS desktop_chromium_tests_TESTS)\n  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"desktop;chromium\")\nendforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endif()

# Pondrel's side of the write-back tests: a program on xcb, so that it owns the real clipboard.
add_executable(writeback_probe ${CMAKE_CURRENT_LIST_DIR}/fixtures/writeback_probe.cc)
target_link_libraries(writeback_probe PRIVATE velmor platform Qt6::Widgets)
add_dependencies(${suite} writeback_probe)
target_compile_definitions(${suite} PRIVATE WRITEBACK_PROBE_PATH="$<TARGET_FILE:writeback_probe>")
if(TARGET desktop_chromium_tests)
  add_dependencies(desktop_chromium_tests writeback_probe)
  target_compile_definitions(desktop_chromium_tests PRIVATE WRITEBACK_PROBE_PATH="$<TARGET_FILE:writeback_probe>")
endif()
