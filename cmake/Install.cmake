include(GNUInstallDirs)
install(TARGETS lunadrift RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The game finds its assets under <prefix>/share/lunadrift/assets (game/Config.h).
install(DIRECTORY ${LUNADRIFT_ASSET_OUT}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/lunadrift/assets)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lunadrift.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${LUNADRIFT_ASSET_OUT}/sprites/AppIcon.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
        RENAME lunadrift.png OPTIONAL)
