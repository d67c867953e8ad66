# The brand's fonts are compiled in, copied from Debian's font packages when the build is configured:
# Inter (fonts-inter), DejaVu Sans and DejaVu Sans Mono (fonts-dejavu-core), Roboto Medium
# (fonts-roboto-unhinted), Lato Italic (fonts-lato). Their licences are in resources/Legal/Acknowledgements.md.
set(BRAND_FONT_SOURCES
    /usr/share/fonts/opentype/inter/Inter-Regular.otf
    /usr/share/fonts/opentype/inter/Inter-Italic.otf
    /usr/share/fonts/opentype/inter/Inter-Medium.otf
    /usr/share/fonts/opentype/inter/Inter-SemiBold.otf
    /usr/share/fonts/opentype/inter/Inter-Bold.otf
    /usr/share/fonts/opentype/inter/Inter-ExtraBold.otf
    /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
    /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
    /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Medium.ttf
    /usr/share/fonts/truetype/lato/Lato-Italic.ttf)
set(BRAND_FONT_DIR ${CMAKE_CURRENT_BINARY_DIR}/brand-fonts)
set(BRAND_FONT_FILES)
foreach(source IN LISTS BRAND_FONT_SOURCES)
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "Brand font ${source} is missing: install the packages in scripts/debian-packages.txt")
  endif()
  get_filename_component(name ${source} NAME)
  configure_file(${source} ${BRAND_FONT_DIR}/${name} COPYONLY)
  list(APPEND BRAND_FONT_FILES ${BRAND_FONT_DIR}/${name})
endforeach()
qt_add_resources(velmor_ui velmor_brand_fonts PREFIX "/fonts" BASE ${BRAND_FONT_DIR} BIG_RESOURCES FILES ${BRAND_FONT_FILES})

# The symbols the windows name, carried in the program for desktops whose icon theme lacks them or
# that set none: Adwaita's symbolic icons (adwaita-icon-theme), copied when the build is configured,
# one for each row of the table in BrandSymbols.cpp. Their licence is in resources/Legal/Acknowledgements.md.
set(BRAND_SYMBOL_ICONS
    actions/view-app-grid-symbolic
    mimetypes/x-office-calendar-symbolic
    categories/applications-science-symbolic
    status/network-cellular-signal-excellent-symbolic
    actions/view-list-bullet-symbolic
    status/starred-symbolic
    emblems/emblem-system-symbolic
    actions/chat-message-new-symbolic
    actions/go-up-symbolic
    actions/document-edit-symbolic
    actions/document-send-symbolic
    actions/media-playback-pause-symbolic
    ui/window-close-symbolic
    actions/system-search-symbolic)
set(BRAND_SYMBOL_DIR ${CMAKE_CURRENT_BINARY_DIR}/brand-symbols)
set(BRAND_SYMBOL_FILES)
foreach(icon IN LISTS BRAND_SYMBOL_ICONS)
  set(source /usr/share/icons/Adwaita/scalable/${icon}.svg)
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "Symbol ${source} is missing: install the packages in scripts/debian-packages.txt")
  endif()
  get_filename_component(name ${source} NAME)
  configure_file(${source} ${BRAND_SYMBOL_DIR}/${name} COPYONLY)
  list(APPEND BRAND_SYMBOL_FILES ${BRAND_SYMBOL_DIR}/${name})
endforeach()
qt_add_resources(velmor_ui velmor_brand_symbols PREFIX "/symbols" BASE ${BRAND_SYMBOL_DIR} FILES ${BRAND_SYMBOL_FILES})
