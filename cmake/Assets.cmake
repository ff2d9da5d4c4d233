# Assets are made at build time into the build tree (LUNADRIFT_ASSET_OUT, set
# at the top level because game/Config.h names it): sprites rasterized from
# SVG, sounds synthesized by tools/. Nothing is downloaded. Every asset
# builder is required: a missing one stops the configure step rather than
# building a game without its assets.
file(MAKE_DIRECTORY ${LUNADRIFT_ASSET_OUT})
add_custom_target(lunadrift_assets)
include(${PROJECT_SOURCE_DIR}/tools/Assets.cmake)
