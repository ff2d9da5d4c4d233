# Sprites: every assets/svg/**/NAME.svg becomes the sprite NAME.
#
# Scale: 100 SVG user units are one world unit, and pictures are rasterized at
# 128 pixels per world unit (rsvg-convert --zoom 1.28) into
# ${LUNADRIFT_ASSET_OUT}/sprites/NAME.png. A folder may hold sprites.json with
# a pivot and named anchors per sprite; lunadrift-sprite-manifest gathers all
# of it into ${LUNADRIFT_ASSET_OUT}/sprites.json, which Assets::Load reads.
#
# Each picture is its own build step, so editing one SVG re-rasterizes only
# that one; the manifest is remade when a picture or a sprites.json changes.
# Adding or removing an SVG re-runs the configure step (CONFIGURE_DEPENDS).

find_program(LUNADRIFT_RSVG_CONVERT rsvg-convert REQUIRED)

set(LUNADRIFT_SPRITE_ZOOM 1.28)
set(LUNADRIFT_SPRITE_PPU 128)
set(_sprite_svg_root ${PROJECT_SOURCE_DIR}/assets/svg)
set(_sprite_out ${LUNADRIFT_ASSET_OUT}/sprites)
file(MAKE_DIRECTORY ${_sprite_out})

add_executable(lunadrift-sprite-manifest ${CMAKE_CURRENT_LIST_DIR}/SpriteManifest.cpp)
target_link_libraries(lunadrift-sprite-manifest PRIVATE nlohmann_json::nlohmann_json)
lunadrift_target_options(lunadrift-sprite-manifest)

file(GLOB_RECURSE _sprite_svgs CONFIGURE_DEPENDS ${_sprite_svg_root}/*.svg)
file(GLOB_RECURSE _sprite_metas CONFIGURE_DEPENDS ${_sprite_svg_root}/sprites.json)
list(SORT _sprite_svgs)

set(_sprite_pngs)
set(_sprite_list "")
foreach(_svg IN LISTS _sprite_svgs)
  get_filename_component(_name ${_svg} NAME_WLE)
  get_filename_component(_dir ${_svg} DIRECTORY)
  file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_svg})
  if(NOT _name MATCHES "^[A-Za-z0-9_.-]+$")
    message(FATAL_ERROR "Sprite ${_rel}: a sprite name may hold only letters, digits, '_', '.' and '-'.")
  endif()
  if(DEFINED _sprite_seen_${_name})
    message(FATAL_ERROR "Sprite name '${_name}' is used twice: ${_sprite_seen_${_name}} and ${_rel}. "
                        "Sprite names must be unique across all folders of assets/svg; rename one of them.")
  endif()
  set(_sprite_seen_${_name} ${_rel})

  set(_png ${_sprite_out}/${_name}.png)
  add_custom_command(
    OUTPUT ${_png}
    COMMAND ${LUNADRIFT_RSVG_CONVERT} --zoom ${LUNADRIFT_SPRITE_ZOOM} --format png --output ${_png} ${_svg}
    DEPENDS ${_svg}
    COMMENT "Rasterizing sprite ${_name}"
    VERBATIM)
  list(APPEND _sprite_pngs ${_png})

  set(_meta "")
  if(EXISTS ${_dir}/sprites.json)
    set(_meta ${_dir}/sprites.json)
  endif()
  # One sprite a line: name, SVG, PNG, the folder's sprites.json (or empty).
  string(APPEND _sprite_list "sprite\t${_name}\t${_svg}\t${_png}\t${_meta}\n")
endforeach()
# Every sprites.json, also one in a folder without pictures, so that an entry
# naming no sprite of its folder fails the build instead of being ignored.
foreach(_meta IN LISTS _sprite_metas)
  string(APPEND _sprite_list "meta\t${_meta}\n")
endforeach()

set(_sprite_list_file ${PROJECT_BINARY_DIR}/tools/sprites/sprites.list)
# GENERATE rewrites the file only when its content changes, so the manifest is
# not remade on every configure.
file(GENERATE OUTPUT ${_sprite_list_file} CONTENT "${_sprite_list}")

set(_sprite_manifest ${LUNADRIFT_ASSET_OUT}/sprites.json)
add_custom_command(
  OUTPUT ${_sprite_manifest}
  COMMAND lunadrift-sprite-manifest --list ${_sprite_list_file} --out ${_sprite_manifest}
          --ppu ${LUNADRIFT_SPRITE_PPU} --zoom ${LUNADRIFT_SPRITE_ZOOM} --root ${PROJECT_SOURCE_DIR}
  DEPENDS lunadrift-sprite-manifest ${_sprite_list_file} ${_sprite_pngs} ${_sprite_svgs} ${_sprite_metas}
  COMMENT "Writing the sprite manifest"
  VERBATIM)

# Every picture again in one sprite pack (engine/render/SpritePack.h), which
# the game loads much faster than the PNGs; they stay beside it as the
# fallback and the window icon.
add_executable(lunadrift-sprite-pack ${CMAKE_CURRENT_LIST_DIR}/SpritePackTool.cpp
  ${PROJECT_SOURCE_DIR}/engine/render/SpritePack.cpp ${PROJECT_SOURCE_DIR}/engine/render/LoadPicture.cpp)
target_include_directories(lunadrift-sprite-pack PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(lunadrift-sprite-pack PRIVATE nlohmann_json::nlohmann_json SDL2::SDL2 SDL2_image::SDL2_image
  PkgConfig::ZSTD Threads::Threads)
lunadrift_target_options(lunadrift-sprite-pack)

set(_sprite_pack ${LUNADRIFT_ASSET_OUT}/sprites.pack)
add_custom_command(
  OUTPUT ${_sprite_pack}
  COMMAND lunadrift-sprite-pack --manifest ${_sprite_manifest} --out ${_sprite_pack}
  DEPENDS lunadrift-sprite-pack ${_sprite_manifest} ${_sprite_pngs}
  COMMENT "Packing the sprites"
  VERBATIM)

add_custom_target(lunadrift_sprites DEPENDS ${_sprite_manifest} ${_sprite_pngs} ${_sprite_pack})
add_dependencies(lunadrift_assets lunadrift_sprites)
