// Settings: the music and sound-effect volumes, each a row of badge, name
// and slider.
#include <string>

#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "game/scenes/menu/MenuBuild.h"
#include "game/ui/MusicVolumeChanger.h"

namespace game::scenes::menu {
namespace {

// Builds the settings window as two slider rows and a Done button, and ties both sliders to the
// scene's MusicVolumeChanger. Moving a slider calls that component's update method, and the
// component holds pointers to both sliders.
engine::Slider& VolumeRow(engine::SceneObject& box, const std::string& name, const std::string& icon,
                          const std::string& caption) {
  engine::RectTransform& rt = engine::CreateUiObject(box, name + "Row");
  rt.sizeDelta = {0, 110};
  auto& row = rt.Object().Add<engine::HorizontalLayoutGroup>();
  // Widths with gaps: 110 + 24 + 260 + 24 + 420 = 838, inside the 1080 window; widen a piece with
  // that in mind.
  row.spacing = 24;
  row.childAlignment = engine::ChildAlignment::kMiddleCenter;
  auto& badge = kit::Pill(rt.Object(), name + "Badge", {110, 110}, {}, kit::kLeaf);
  kit::Picture(badge, name + "Icon", icon, {72, 72});
  auto& label = kit::Text(rt.Object(), name + "Label", caption, 46.0f, {260, 80});
  label.align = engine::HorizontalAlign::kLeft;
  return kit::SliderBar(rt.Object(), name + "Slider", {420, 70});
}

}  // namespace

void BuildSettingsPanel(MenuBuild& m) {
  // Dereferenced unchecked, so the component must be in the scene before this builder runs.
  auto& volumes = *m.scene->FindComponent<MusicVolumeChanger>();
  const kit::Window w = m.ui.MakeWindow(*m.canvas, "SettingsPanel", MenuLayer::kSettings, 1080);
  m.settings = w.overlay;
  m.ui.Title(*w.box, "SettingsTitle", "Settings", 84.0f);
  engine::Slider& music = VolumeRow(*w.box, "Music", "IconMusic", "Music");
  engine::Slider& effects = VolumeRow(*w.box, "Effects", "IconSound", "Sounds");
  // Both sliders start full without raising onValueChanged, so building the panel triggers no
  // volume update.
  music.SetValueWithoutNotify(1.0f);
  effects.SetValueWithoutNotify(1.0f);
  // The listener drops the slider's value, since the update method takes no argument.
  music.onValueChanged.AddListener([&volumes](float) { volumes.UpdateMusicVolume(); });
  effects.onValueChanged.AddListener([&volumes](float) { volumes.UpdateSFXVolume(); });
  volumes.musicVolumeSlider = &music;
  volumes.sfxVolumeSlider = &effects;

  engine::SceneObject& row = m.ui.Buttons(*w.box, "SettingsButtons");
  // Captures the overlay pointer by value because `w` ends with this function; Escape acts as
  // Done.
  kit::MarkCancel(m.ui.Button(row, "SettingsDone", "Done", [o = w.overlay] { o->SetActive(false); }, {.size = {360, 120}}));
}

}  // namespace game::scenes::menu
