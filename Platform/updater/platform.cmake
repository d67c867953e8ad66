find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
find_package(OpenSSL REQUIRED)
target_link_libraries(platform PRIVATE PkgConfig::LIBARCHIVE OpenSSL::Crypto)
