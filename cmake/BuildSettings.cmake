# Build settings: addresses, links, identifiers and secrets. Development
# defaults are loopback addresses and development secrets; a release build
# passes its own values with -D on the cmake command line.
set(LUNADRIFT_APP_VERSION "${PROJECT_VERSION}" CACHE STRING "Version string the game reports")
set(LUNADRIFT_ASSET_DIR "" CACHE PATH
  "Folder the game loads its assets from (empty: the build tree, or the install prefix when installed)")

configure_file(${PROJECT_SOURCE_DIR}/game/Config.h.in ${PROJECT_BINARY_DIR}/generated/game/Config.h @ONLY)
