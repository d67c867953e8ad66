# Draws the share images through the renderer and the share-render runner's fixtures.
target_link_libraries(${name} PRIVATE velmor_shell)
