# A small program showing a tile canvas on the test desktop, read from outside over the accessibility
# bus (".cc" keeps it out of the test executable's own sources).
add_executable(tile_canvas_probe ${CMAKE_CURRENT_LIST_DIR}/tile_canvas_probe.cc)
target_link_libraries(tile_canvas_probe PRIVATE velmor_ui)

# Its desktop test: a program of its own, labelled "desktop", never beside another desktop test.
file(GLOB tiles_desktop_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/desktop/*.cc)
if(tiles_desktop_sources)
  add_executable(tiles_desktop_tests ${tiles_desktop_sources})
  target_link_libraries(tiles_desktop_tests PRIVATE test_support Qt6::DBus)
  add_dependencies(tiles_desktop_tests tile_canvas_probe)
  target_compile_definitions(tiles_desktop_tests PRIVATE TILE_CANVAS_PROBE_PATH="$<TARGET_FILE:tile_canvas_probe>")
  set_target_properties(tiles_desktop_tests PROPERTIES CROSSCOMPILING_EMULATOR
    "${PONDREL_ENV_PROGRAM};QT_QPA_PLATFORM=offscreen;PONDREL_BUILD_DIR=${CMAKE_BINARY_DIR};ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  gtest_discover_tests(tiles_desktop_tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 LABELS desktop RESOURCE_LOCK desktop)
endif()
