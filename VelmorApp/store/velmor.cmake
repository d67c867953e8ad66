find_package(PkgConfig REQUIRED)
pkg_check_modules(SQLCIPHER REQUIRED IMPORTED_TARGET sqlcipher)
# The store includes <sqlcipher/sqlite3.h>; only the library is needed from the module.
target_link_libraries(velmor PUBLIC ${SQLCIPHER_LINK_LIBRARIES})
