# Generates BuildInfo.h: the build's identity and the product settings fixed at build time.
set(PONDREL_ANALYTICS_HOST "https://insights.quorrin.com" CACHE STRING "Product-analytics service base URL")
set(PONDREL_ANALYTICS_PROJECT_KEY "vkz_Tq4Rm8WnZb2YcL6HdJ9sXf3GpK7VtB5NhQ1eUa8MwC4r" CACHE STRING
    "Product-analytics project key (a public write key, overridable in config.json)")

set(PONDREL_BUNDLE_IDENTIFIER "com.quorrin.velmorith")
if(PONDREL_DEV_BUNDLE)
  string(APPEND PONDREL_BUNDLE_IDENTIFIER ".dev")
endif()

find_package(Git QUIET)
set(PONDREL_GIT_COMMIT "unknown")
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=12 HEAD
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                  OUTPUT_VARIABLE _commit OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE _rc ERROR_QUIET)
  if(_rc EQUAL 0 AND _commit)
    set(PONDREL_GIT_COMMIT "${_commit}")
  endif()
endif()

# The companion extension's store identifiers, allowed to start the native host.
list(LENGTH PONDREL_BROWSER_EXTENSION_IDS _extension_id_count)
if(NOT _extension_id_count EQUAL 2)
  message(FATAL_ERROR "PONDREL_BROWSER_EXTENSION_IDS must hold two identifiers")
endif()
set(PONDREL_BROWSER_EXTENSION_ID_LIST "")
foreach(_id IN LISTS PONDREL_BROWSER_EXTENSION_IDS)
  if(NOT _id MATCHES "^[a-p]+$")
    message(FATAL_ERROR "Browser extension identifier '${_id}' is not 32 letters from a to p")
  endif()
  string(LENGTH "${_id}" _id_length)
  if(NOT _id_length EQUAL 32)
    message(FATAL_ERROR "Browser extension identifier '${_id}' is not 32 letters from a to p")
  endif()
  string(APPEND PONDREL_BROWSER_EXTENSION_ID_LIST "\"${_id}\", ")
endforeach()

set(PONDREL_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/cmake/BuildInfo.h.in ${PONDREL_GENERATED_DIR}/BuildInfo.h @ONLY)
