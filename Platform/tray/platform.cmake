# The tray watch asks the X server for the tray selection (XFixes for its owner's changes) and reads
# the panel's pixels; the session bus for StatusNotifierItem hosts.
find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB_TRAY REQUIRED IMPORTED_TARGET xcb xcb-xfixes)
target_link_libraries(platform PRIVATE PkgConfig::XCB_TRAY)
