find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB_WORKSPACE REQUIRED IMPORTED_TARGET xcb xcb-res)
target_link_libraries(platform PRIVATE PkgConfig::XCB_WORKSPACE)
