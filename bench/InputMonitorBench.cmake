# Drives the X server through XTest; run inside the test session (tests/run-in-session.sh), which
# starts the X server.
find_package(PkgConfig REQUIRED)
pkg_check_modules(INPUT_BENCH_XCB REQUIRED IMPORTED_TARGET xcb xcb-xtest)
target_link_libraries(${name} PRIVATE PkgConfig::INPUT_BENCH_XCB Qt6::Gui)
