# The mentor as the shell wires it, on the test desktop's X server: the probe program the desktop
# tests drive (".cc" keeps it out of the view tests' executable), signed in to a fake service of its own.
add_executable(mentor_probe ${CMAKE_CURRENT_LIST_DIR}/mentor_probe.cc)
target_link_libraries(mentor_probe PRIVATE test_support)

# The panel over the chat fixture and over Chromium, driven through XTest and read over AT-SPI: a
# program of its own labelled "desktop" (".cc" under desktop/), the Chromium cases another, labelled
# "chromium" as well; never beside another desktop test.
foreach(kind IN ITEMS desktop chromium)
  file(GLOB mentor_${kind}_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${kind}/*.cc)
  if(NOT mentor_${kind}_sources)
    continue()
  endif()
  set(program ui_mentor_${kind}_tests)
  add_executable(${program} ${mentor_${kind}_sources} ${CMAKE_SOURCE_DIR}/tests/desktop/DesktopSupport.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/desktop/MentorProbe.cxx)
  target_include_directories(${program} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/desktop ${CMAKE_SOURCE_DIR}/tests/desktop)
  target_link_libraries(${program} PRIVATE test_support)
  add_dependencies(${program} mentor_probe chat_fixture)
  target_compile_definitions(${program} PRIVATE MENTOR_PROBE_PATH="$<TARGET_FILE:mentor_probe>"
                             CHAT_FIXTURE_PATH="$<TARGET_FILE:chat_fixture>")
  set(lsan)
  if(kind STREQUAL "chromium")
    set(lsan "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/desktop/chromium/lsan.supp:print_suppressions=0;")
  endif()
  set_target_properties(${program} PROPERTIES CROSSCOMPILING_EMULATOR
    "${PONDREL_ENV_PROGRAM};QT_QPA_PLATFORM=offscreen;PONDREL_BUILD_DIR=${CMAKE_BINARY_DIR};ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;${lsan}UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  gtest_discover_tests(${program}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 180 RESOURCE_LOCK desktop)
  # A list-valued property does not survive gtest_discover_tests: the labels are set once the
  # discovered tests exist.
  if(kind STREQUAL "chromium")
    set(labels "desktop;chromium")
  else()
    set(labels "desktop")
  endif()
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${program}_labels.cmake)
  file(WRITE ${labels_file} "foreach(t IN LISTS ${program}_TESTS)\n  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${labels}\")\nendforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endforeach()
