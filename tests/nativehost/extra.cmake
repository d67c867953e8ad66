# The host's process tests run the built program.
add_dependencies(${suite} PondrelNativeHost Pondrel)
