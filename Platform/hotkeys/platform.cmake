# The X11 back ends of hot keys, synthetic keys, the input monitor and idle time talk xcb directly,
# each on a connection of its own.
find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB_INPUT REQUIRED IMPORTED_TARGET xcb xcb-xtest xcb-xinput xcb-screensaver xcb-xkb)
target_link_libraries(platform PRIVATE PkgConfig::XCB_INPUT)
