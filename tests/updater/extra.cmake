# The tests sign feeds with keys of their own and build archives entry by entry.
find_package(OpenSSL REQUIRED)
pkg_check_modules(TEST_LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
target_link_libraries(${suite} PRIVATE OpenSSL::Crypto PkgConfig::TEST_LIBARCHIVE)
