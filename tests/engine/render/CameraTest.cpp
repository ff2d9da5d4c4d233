// The orthographic camera: 8 world units tall, 16:9, and screen ↔ world mapping
// in the game's view (pixels, origin bottom-left, y up).
#include "engine/render/Camera.h"

#include <gtest/gtest.h>

#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"

namespace {

using engine::Vec2;
using engine::Vec3;

class CameraTest : public ::testing::Test {
 protected:
  // Sets the screen size in the shared context as well as making the camera, so a later call
  // replaces the size given by an earlier one. The returned reference is good only while its
  // object lives.
  engine::Camera& MakeCamera(Vec3 at, int screenW, int screenH) {
    ctx.screen = {screenW, screenH};
    engine::SceneObject& o = scene.CreateObject("Main Camera");
    o.GetTransform().SetPosition(at);
    return o.Add<engine::Camera>();
  }
  // Must stay declared before the scene, which is constructed from it and, as members are
  // destroyed in reverse order, goes first.
  engine::EngineContext ctx;
  engine::Scene scene{ctx, "Camera", 0};
};

TEST_F(CameraTest, ViewIsEightUnitsTallAndSixteenByNine) {
  engine::Camera& cam = MakeCamera({0, 0, -10}, 1280, 720);
  EXPECT_FLOAT_EQ(cam.viewHeight, 8.0f);
  // 8 * 16 / 9 = 14.2222, so the right edge lies at x = 7.1111.
  EXPECT_NEAR(cam.viewWidth(), 14.2222f, 1e-3f);
  EXPECT_NEAR(cam.WorldToScreen({0, 4, 0}).y, 720.0f, 1e-3f);
  EXPECT_NEAR(cam.WorldToScreen({0, -4, 0}).y, 0.0f, 1e-3f);
  EXPECT_NEAR(cam.WorldToScreen({0, 0, 0}).x, 640.0f, 1e-3f);
  // The spawn line of the world sits just beyond the right edge.
  EXPECT_GT(cam.WorldToScreen({7.5f, 0, 0}).x, 1280.0f);
  // At 720 / 8 = 90 pixels per unit, x = 7.0 lands on 640 + 630 = 1270, just inside, while 7.5
  // lands on 1315.
  EXPECT_LT(cam.WorldToScreen({7.0f, 0, 0}).x, 1280.0f);
}

TEST_F(CameraTest, WorldAndScreenRoundTripForAnyCameraAndScreen) {
  const struct {
    Vec3 camera;
    int w, h;
  } setups[] = {{{0, 0, 0}, 1280, 720}, {{3, -2, -10}, 1920, 1080}, {{-1.5f, 0.25f, 0}, 853, 480}};
  for (const auto& s : setups) {
    engine::Camera& cam = MakeCamera(s.camera, s.w, s.h);
    for (Vec2 p : {Vec2{0, 0}, Vec2{7.1f, 4}, Vec2{-3.3f, -1.7f}, Vec2{s.camera.x, s.camera.y}}) {
      const Vec3 back = cam.ScreenToWorld(cam.WorldToScreen({p.x, p.y, 0}));
      EXPECT_NEAR(back.x, p.x, 1e-3f);
      EXPECT_NEAR(back.y, p.y, 1e-3f);
    }
    // The camera's own position is the middle of the screen.
    const Vec2 mid = cam.WorldToScreen(s.camera);
    EXPECT_NEAR(mid.x, s.w * 0.5f, 1e-3f);
    EXPECT_NEAR(mid.y, s.h * 0.5f, 1e-3f);
    // Removes this setup's camera before the next is made; cam must not be used after this.
    cam.Object().Destroy();
    scene.ProcessDestroys();
  }
}

TEST_F(CameraTest, ScreenTopRightIsTheViewCorner) {
  engine::Camera& cam = MakeCamera({1, 1, 0}, 1920, 1080);
  const Vec3 corner = cam.ScreenToWorld({1920, 1080});
  // Half the view is 7.1111 by 4 units, so a camera at (1, 1) has its top-right corner at (8.1111,
  // 5) and its bottom edge at 1 - 4 = -3.
  EXPECT_NEAR(corner.x, 1 + 8.0f * 16 / 9 / 2, 1e-3f);
  EXPECT_NEAR(corner.y, 5.0f, 1e-3f);
  const engine::Rect r = cam.View().WorldRect();
  EXPECT_NEAR(r.x + r.w, corner.x, 1e-3f);
  EXPECT_NEAR(r.y, -3.0f, 1e-3f);
}

TEST_F(CameraTest, MainIsTheFirstActiveEnabledCamera) {
  EXPECT_EQ(engine::Camera::Main(scene), nullptr);
  engine::Camera& hidden = MakeCamera({}, 1280, 720);
  hidden.Object().SetActive(false);
  engine::Camera& off = MakeCamera({}, 1280, 720);
  off.SetEnabled(false);
  engine::SceneObject& holder = scene.CreateObject("Holder");
  engine::Camera& nested = holder.CreateChild("Nested").Add<engine::Camera>();
  // The inactive object and the disabled component are both passed over, and a camera on a child
  // object counts too.
  EXPECT_EQ(engine::Camera::Main(scene), &nested);
  hidden.Object().SetActive(true);
  // The choice follows the current state on each call: once active again, the camera made first
  // wins over the nested one.
  EXPECT_EQ(engine::Camera::Main(scene), &hidden);
}

}  // namespace
