# The lab on the test desktop, read from outside over the accessibility bus (".cc" keeps the gallery
# program and the desktop tests out of the test executable's own sources).
add_executable(lab_gallery ${CMAKE_CURRENT_LIST_DIR}/lab_gallery.cc)
target_link_libraries(lab_gallery PRIVATE velmor_ui platform_testing)

file(GLOB lab_desktop_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/desktop/*.cc)
if(lab_desktop_sources)
  add_executable(lab_desktop_tests ${lab_desktop_sources})
  target_link_libraries(lab_desktop_tests PRIVATE test_support Qt6::DBus)
  add_dependencies(lab_desktop_tests lab_gallery)
  target_compile_definitions(lab_desktop_tests PRIVATE LAB_GALLERY_PATH="$<TARGET_FILE:lab_gallery>")
  set_target_properties(lab_desktop_tests PROPERTIES CROSSCOMPILING_EMULATOR
    "${PONDREL_ENV_PROGRAM};QT_QPA_PLATFORM=offscreen;PONDREL_BUILD_DIR=${CMAKE_BINARY_DIR};ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  gtest_discover_tests(lab_desktop_tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 LABELS desktop RESOURCE_LOCK desktop)
endif()
