# The name tagger's word data, compiled in (Platform/tagging/data/README.md says where it comes from).
qt_add_resources(platform platform_name_data PREFIX "/tagging" BASE ${CMAKE_CURRENT_LIST_DIR}/data
                 FILES ${CMAKE_CURRENT_LIST_DIR}/data/names.txt)
