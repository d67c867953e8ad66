# The fake portal and the portal back end's tests speak D-Bus; signal spies come from Qt Test.
find_package(Qt6 REQUIRED COMPONENTS Test)
target_link_libraries(${suite} PRIVATE Qt6::DBus Qt6::Test)
