# The baseline is Debian's own Python, which carries the D-Bus bindings.
find_program(PONDREL_SYSTEM_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
add_dependencies(${name} PondrelNativeHost)
target_compile_definitions(${name} PRIVATE
  NATIVE_HOST_PROGRAM="$<TARGET_FILE:PondrelNativeHost>"
  PYTHON_PROGRAM="${PONDREL_SYSTEM_PYTHON3}"
  PYTHON_HOST_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/python_native_host.py")
