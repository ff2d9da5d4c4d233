# Asset builders, each in its own folder: sprites (SVG → PNG + manifest) and
# sounds (synthesized WAV). Each adds its target to lunadrift_assets.
include(${CMAKE_CURRENT_LIST_DIR}/sprites/Sprites.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/sounds/Sounds.cmake)
