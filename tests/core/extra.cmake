# The labelled prompts the personal-data gate is measured on.
target_compile_definitions(${suite} PRIVATE GATE_PROMPTS_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${folder}/data")
