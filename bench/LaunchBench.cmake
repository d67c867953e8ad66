# Starts the application program itself.
add_dependencies(${name} Pondrel)
target_compile_definitions(${name} PRIVATE PONDREL_PROGRAM="$<TARGET_FILE:Pondrel>")
