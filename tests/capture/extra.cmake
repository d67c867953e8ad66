# The differential redaction test runs the rules on ICU itself and asks the matcher for its Unicode
# version; only this test program links them.
pkg_check_modules(REDACTION_REFERENCE REQUIRED IMPORTED_TARGET icu-uc icu-i18n libpcre2-16)
target_link_libraries(${suite} PRIVATE PkgConfig::REDACTION_REFERENCE)
