# The scoring client answers from a scripted transport: no network.
target_link_libraries(${name} PRIVATE platform_testing)
