# The glyph on the test desktop: glyph_probe (the real capture engine and the shell's widget factory on
# xcb) beside the chat fixture, driven from outside with XTest, xdotool, wmctrl, xcompmgr and root grabs.
# Its tests (".cc" under desktop/) are a program of their own, labelled "desktop" and run alone; the
# ones over Chromium (".cc" under desktop/chromium/) another, labelled "chromium" as well.
add_executable(glyph_probe ${CMAKE_SOURCE_DIR}/tests/desktop/fixtures/glyph_probe.cc)
target_link_libraries(glyph_probe PRIVATE velmor_shell)

file(GLOB glyph_desktop_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/desktop/*.cc)
file(GLOB glyph_chromium_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/desktop/chromium/*.cc)
foreach(kind IN ITEMS desktop chromium)
  set(program glyph_${kind}_tests)
  if(kind STREQUAL "desktop")
    set(program_sources ${glyph_desktop_sources})
  else()
    set(program_sources ${glyph_chromium_sources})
  endif()
  if(NOT program_sources)
    continue()
  endif()
  add_executable(${program} ${program_sources} ${CMAKE_SOURCE_DIR}/tests/desktop/DesktopSupport.cpp)
  target_link_libraries(${program} PRIVATE test_support)
  target_include_directories(${program} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/desktop ${CMAKE_SOURCE_DIR}/tests/desktop)
  add_dependencies(${program} glyph_probe chat_fixture)
  target_compile_definitions(${program} PRIVATE GLYPH_PROBE_PATH="$<TARGET_FILE:glyph_probe>"
                             CHAT_FIXTURE_PATH="$<TARGET_FILE:chat_fixture>")
  set(leaks "")
  if(kind STREQUAL "chromium")
    set(leaks "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/desktop/chromium/lsan.supp:print_suppressions=0;")
  endif()
  set_target_properties(${program} PROPERTIES CROSSCOMPILING_EMULATOR
    "${PONDREL_ENV_PROGRAM};QT_QPA_PLATFORM=offscreen;PONDREL_BUILD_DIR=${CMAKE_BINARY_DIR};ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;${leaks}UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  gtest_discover_tests(${program}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 180 RESOURCE_LOCK desktop)
  if(kind STREQUAL "desktop")
    set(glyph_labels "desktop")
  else()
    set(glyph_labels "desktop\;chromium")
  endif()
  # A list-valued property does not survive gtest_discover_tests: the labels are set once the
  # discovered tests exist.
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${program}_labels.cmake)
  file(WRITE ${labels_file} "foreach(t IN LISTS ${program}_TESTS)\n  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${glyph_labels}\")\nendforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endforeach()
