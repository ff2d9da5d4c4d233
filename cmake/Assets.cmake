# Assets are made at build time into the build tree: sprites rasterized from
# SVG, sounds synthesized by tools/. Nothing is downloaded.
set(LUNADRIFT_ASSET_OUT ${PROJECT_BINARY_DIR}/assets)
file(MAKE_DIRECTORY ${LUNADRIFT_ASSET_OUT})
add_custom_target(lunadrift_assets)
if(EXISTS ${PROJECT_SOURCE_DIR}/tools/Assets.cmake)
  include(${PROJECT_SOURCE_DIR}/tools/Assets.cmake)
endif()
