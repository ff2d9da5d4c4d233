# Sound synthesis: a host tool (standard library only) writes every game sound
# as a 16-bit 44.1 kHz mono WAV into ${LUNADRIFT_ASSET_OUT}/sounds.
set(LUNADRIFT_SOUNDS_DIR ${CMAKE_CURRENT_LIST_DIR})
add_executable(lunadrift-soundgen
  ${LUNADRIFT_SOUNDS_DIR}/SoundGen.cpp
  ${LUNADRIFT_SOUNDS_DIR}/Synth.cpp
  ${LUNADRIFT_SOUNDS_DIR}/Instruments.cpp
  ${LUNADRIFT_SOUNDS_DIR}/Effects.cpp
  ${LUNADRIFT_SOUNDS_DIR}/Music.cpp)
target_include_directories(lunadrift-soundgen PRIVATE ${PROJECT_SOURCE_DIR})
# Optimised in every configuration, so even the sanitizer build synthesizes in well under a second.
target_compile_options(lunadrift-soundgen PRIVATE -O2)
lunadrift_target_options(lunadrift-soundgen)

# Keep in step with AllRecipes() in Effects.cpp.
set(LUNADRIFT_SOUND_NAMES
  CatPurr CatPurrShort Jump Landing Ducking CrunchLong CrunchShort
  Click Confirm AdJingle MusicMenu MusicRun)
set(LUNADRIFT_SOUND_FILES ${LUNADRIFT_SOUND_NAMES})
list(TRANSFORM LUNADRIFT_SOUND_FILES PREPEND ${LUNADRIFT_ASSET_OUT}/sounds/)
list(TRANSFORM LUNADRIFT_SOUND_FILES APPEND .wav)

add_custom_command(
  OUTPUT ${LUNADRIFT_SOUND_FILES}
  COMMAND lunadrift-soundgen ${LUNADRIFT_ASSET_OUT}/sounds
  DEPENDS lunadrift-soundgen
  COMMENT "Synthesizing sounds"
  VERBATIM)
add_custom_target(lunadrift_sounds DEPENDS ${LUNADRIFT_SOUND_FILES})
add_dependencies(lunadrift_assets lunadrift_sounds)
