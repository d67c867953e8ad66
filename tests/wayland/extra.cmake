# The built program under a Wayland compositor (Weston, headless) on the test desktop's session bus and
# accessibility bus: one desktop test at a time.
add_dependencies(${suite} Pondrel)
list(APPEND suite_properties LABELS desktop RESOURCE_LOCK desktop)
