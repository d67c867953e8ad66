find_package(PkgConfig REQUIRED)
pkg_check_modules(ATSPI REQUIRED IMPORTED_TARGET atspi-2 xcb)
target_link_libraries(platform PRIVATE PkgConfig::ATSPI)
