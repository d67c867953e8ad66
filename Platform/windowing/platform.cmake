# The windowing back end talks xcb directly: XFixes for the compositor selection, SHAPE for input shapes.
find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB_WINDOWING REQUIRED IMPORTED_TARGET xcb xcb-xfixes xcb-shape)
target_link_libraries(platform PRIVATE PkgConfig::XCB_WINDOWING)
