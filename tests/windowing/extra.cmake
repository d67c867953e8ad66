# These tests drive the session's X server (a compositing manager, XTest clicks): the `desktop`
# label, and one at a time, since they share one screen and pointer.
list(APPEND suite_properties LABELS desktop RESOURCE_LOCK desktop)
