# Two install components: `server` (lunadrift-server, its units, sample
# configs and fronts; server/CMakeLists.txt) and `game` (below). A server
# machine installs the first alone:
#   cmake --install build/release --prefix /usr --component server
include(GNUInstallDirs)
if(LUNADRIFT_SERVER_ONLY)
  return()
endif()
install(TARGETS lunadrift RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)
# The game finds its assets under <prefix>/share/lunadrift/assets: beside the
# executable's prefix first, then the configured prefix (game/Game.cpp).
install(DIRECTORY ${LUNADRIFT_ASSET_OUT}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/lunadrift/assets COMPONENT game)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lunadrift.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT game)

# The desktop icon: the vector source as the scalable icon, and a 256 px
# raster (the sprite itself is 328 px: 256 units at 1.28 pixels a unit).
set(LUNADRIFT_ICON_SVG ${PROJECT_SOURCE_DIR}/assets/svg/ui/AppIcon.svg)
set(LUNADRIFT_ICON_PNG ${PROJECT_BINARY_DIR}/packaging/lunadrift.png)
find_program(LUNADRIFT_RSVG_CONVERT rsvg-convert REQUIRED)
add_custom_command(OUTPUT ${LUNADRIFT_ICON_PNG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND ${LUNADRIFT_RSVG_CONVERT} -w 256 -h 256 -o ${LUNADRIFT_ICON_PNG} ${LUNADRIFT_ICON_SVG}
  DEPENDS ${LUNADRIFT_ICON_SVG}
  COMMENT "Desktop icon (256 px)")
add_custom_target(lunadrift_icon ALL DEPENDS ${LUNADRIFT_ICON_PNG})
install(FILES ${LUNADRIFT_ICON_PNG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps COMPONENT game)
install(FILES ${LUNADRIFT_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME lunadrift.svg COMPONENT game)
