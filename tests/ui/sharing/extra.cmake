# The goldens the share images are compared with, and giflib to read an animation back.
target_compile_definitions(${suite} PRIVATE SHARE_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${folder}/goldens")
