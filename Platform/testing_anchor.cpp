// Keeps platform_testing a valid library while no facility has a double yet.
