// The field check before Start: a component whose builder left a required
// field unset says which one, once, and stays off; a wired one starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "tests/support/SceneFixture.h"

namespace {

// Holds two required references and one optional one, with counters that show whether Start and
// Update ever ran on the component.
class Door : public engine::Component {
 public:
  engine::SceneObject* frame = nullptr;
  engine::SceneObject* handle = nullptr;
  engine::SceneObject* bell = nullptr;  // optional
  int starts = 0;
  int updates = 0;

  // Hands over each required pointer with the name the log should use. bell is not passed, so
  // leaving it null must cause no report.
  void RequiredFields(engine::FieldCheck& check) const override {
    check.Require(frame, "frame");
    check.Require(handle, "handle");
  }
  void Start() override { ++starts; }
  void Update() override { ++updates; }
};

class RequiredFieldsTest : public testsupport::SceneFixture {
 protected:
  RequiredFieldsTest() {
    // The sink captures this, so the destructor has to put the previous sink back before errors is
    // destroyed.
    previous_ = engine::SetLogSink([this](engine::LogLevel level, std::string_view line) {
      // line is only a view, so its text is copied into a string that can be read after the call.
      if (level == engine::LogLevel::kError) errors.emplace_back(line);
    });
  }
  ~RequiredFieldsTest() override { engine::SetLogSink(previous_); }

  std::vector<std::string> errors;

 private:
  engine::LogSink previous_;
};

TEST_F(RequiredFieldsTest, AnUnwiredFieldIsNamedOnceAndTheComponentStaysOff) {
  Door* wired = nullptr;
  Door* unwired = nullptr;
  Build("Hall", [&](engine::Scene& s) {
    engine::SceneObject& house = s.CreateObject("House");
    engine::SceneObject& front = house.CreateChild("FrontDoor");
    unwired = &front.Add<Door>();
    unwired->frame = &house;  // the handle is forgotten
    wired = &s.CreateObject("BackDoor").Add<Door>();
    wired->frame = wired->handle = &house;
  });
  Step(3);

  // Three frames ran but one error was logged, so the check is not repeated in each frame.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Hall"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("Door on \"House/FrontDoor\""), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("has no handle"), std::string::npos) << errors[0];
  EXPECT_EQ(errors[0].find("frame"), std::string::npos) << "only the unset field is named: " << errors[0];
  EXPECT_EQ(errors[0].find("bell"), std::string::npos) << errors[0];
  EXPECT_EQ(unwired->starts, 0);
  EXPECT_EQ(unwired->updates, 0);
  EXPECT_FALSE(unwired->enabled());

  // The wired door starts once and updates in all three frames, so a failed neighbour does not
  // hold it back.
  EXPECT_EQ(wired->starts, 1);
  EXPECT_EQ(wired->updates, 3);
}

TEST_F(RequiredFieldsTest, EveryUnsetFieldIsInTheOneLine) {
  Build("Shed", [](engine::Scene& s) { s.CreateObject("Shed").Add<Door>(); });
  Step(2);
  ASSERT_EQ(errors.size(), 1u);
  // The names are joined in the order of the Require calls.
  EXPECT_NE(errors[0].find("has no frame, handle"), std::string::npos) << errors[0];
}

}  // namespace
