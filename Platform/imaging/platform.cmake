# Animated GIF writing: giflib (libgif-dev); Qt reads GIF but cannot write it.
find_package(GIF REQUIRED)
target_link_libraries(platform PUBLIC GIF::GIF)
