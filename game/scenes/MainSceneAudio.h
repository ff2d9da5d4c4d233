// The run scenes' audio and prompts, added by their builders.
#pragma once

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace game::scenes {

// Adds the run's music player ("MusicRun", looping, in the music group, at
// the stored music volume) as a root object of `scene`. The first such player
// is kept across loads, so the music plays on across restarts and between the
// tutorial and the run, and ends on the first frame of any other scene.
// `dataControllerObj` carries the scene's DataController. Call from a scene
// builder.
engine::SceneObject& AddRunMusic(engine::Scene& scene, engine::SceneObject& dataControllerObj);

// "MainScene": the run's music and the rate prompt (RateGameNotifier on the
// object named "DataController", its window on a canvas drawn over the end
// panel). Call at the end of the builder, once "DataController" exists.
void AddMainSceneAudio(engine::Scene& scene);

}  // namespace game::scenes
