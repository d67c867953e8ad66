# The checks read the checkout's own files.
target_compile_definitions(${suite} PRIVATE PONDREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
