# Every dependency is a Debian package; scripts/install-deps installs them.
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED CONFIG)
find_package(OpenSSL REQUIRED)
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)
find_package(Threads REQUIRED)

# What the window-less core needs (JSON store, hashing and ciphers, threads),
# and what the media layer adds on top (window, sound, fonts, physics).
add_library(lunadrift_core_deps INTERFACE)
target_link_libraries(lunadrift_core_deps INTERFACE nlohmann_json::nlohmann_json PkgConfig::NETTLE Threads::Threads)
add_library(lunadrift::core_deps ALIAS lunadrift_core_deps)

# A server-only build needs nothing below.
if(LUNADRIFT_SERVER_ONLY)
  return()
endif()
find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_image REQUIRED CONFIG)
find_package(SDL2_mixer REQUIRED CONFIG)
find_package(SDL2_ttf REQUIRED CONFIG)
find_package(box2d REQUIRED CONFIG)
find_package(CURL REQUIRED)
# The sprite pack's pictures are Zstandard frames (engine/render/SpritePack).
pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)

add_library(lunadrift_media_deps INTERFACE)
target_link_libraries(lunadrift_media_deps INTERFACE
  SDL2::SDL2 SDL2_image::SDL2_image SDL2_mixer::SDL2_mixer SDL2_ttf::SDL2_ttf box2d::box2d PkgConfig::ZSTD)
add_library(lunadrift::media_deps ALIAS lunadrift_media_deps)

# The UI font: a rounded sans from Debian's fonts-comfortaa.
find_file(LUNADRIFT_FONT_REGULAR Comfortaa-Regular.ttf
  PATHS /usr/share/fonts/truetype/comfortaa NO_DEFAULT_PATH REQUIRED)
find_file(LUNADRIFT_FONT_BOLD Comfortaa-Bold.ttf
  PATHS /usr/share/fonts/truetype/comfortaa NO_DEFAULT_PATH REQUIRED)
