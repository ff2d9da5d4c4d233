// The username panel (title, the line under it, the name field, Cancel and
// Submit) and its results window (header, body, and OK after a failure or
// after a creation or a change).
#include <memory>

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/TextInput.h"
#include "game/online/CreateUserName.h"
#include "game/scenes/menu/UsernameWindows.h"
#include "game/ui/CoverWhileShown.h"
#include "game/ui/FitLabelHeight.h"

namespace game::scenes::menu {
namespace {

// Lets a label take its height from its text, with minHeight as the floor: 0 for the line under
// the title, the height of an empty text for the results' labels, which start out blank.
void FitHeight(engine::Label& label, float minHeight) {
  label.Object().Add<engine::LayoutElement>();
  label.Object().Add<FitLabelHeight>().minHeight = minHeight;
}

}  // namespace

// Opening picks create or change and shows the panel; submitting shows the results window and
// starts the matching check in `names`, which holds the labels and the three OK buttons. The
// lambdas keep a reference to `names`, so it must outlive both windows and the returned `open`.
UsernameWindows FillUsernameWindows(const kit::PanelKit& ui, const kit::Window& w, const kit::Window& r,
                                    CreateUserName& names) {
  UsernameWindows u;
  // Which of the two the panel was opened for; Submit and Enter read it.
  auto changing = std::make_shared<bool>(false);

  u.panel = w.overlay;
  auto& title = ui.Title(*w.box, "UsernamePanelHeaderText", CreateUserName::kCreateTitle, 72.0f);
  auto& subTitle = ui.Body(*w.box, "UsernamePanelSubHeaderText", CreateUserName::kCreateSubTitle, 38.0f);
  FitHeight(subTitle, 0.0f);
  const kit::InputRow field = ui.MakeInputRow(*w.box, "UserNameInput", "Letters and numbers, 6 to 20", 32);

  u.results = r.overlay;
  auto& header = ui.Title(*r.box, "UsernameResultsHeader", "", 64.0f);
  FitHeight(header, kit::TextHeight("", 64.0f));
  auto& body = ui.Body(*r.box, "UsernameResultsBody", "", 38.0f);
  FitHeight(body, kit::TextHeight("", 38.0f));
  engine::SceneObject& resultButtons = ui.Buttons(*r.box, "UsernameResultsButtons");
  engine::SceneObject* panel = w.overlay;
  engine::SceneObject* results = r.overlay;
  // The results window opens while the panel is still active, so the panel's box is covered for as
  // long as the results show.
  CoverWhileShown::Between(*results, *w.box);
  engine::Button& okay = kit::MarkCancel(ui.Button(resultButtons, "UsernameOkayButton", "OK", [results] { results->SetActive(false); },
                                   {.size = {300, kit::kButtonHeight}}));
  // Success ends the whole exchange, while the plain OK hides only the results, which brings the
  // player back to the panel to try another name.
  auto closeBoth = [panel, results] {
    results->SetActive(false);
    panel->SetActive(false);
  };
  // Both success buttons do the same here but stay separate, so a scene can add its own listener
  // to each.
  u.created = &ui.Button(resultButtons, "UsernameSuccessOkayButton", "OK", closeBoth, {.size = {300, kit::kButtonHeight}});
  u.changed =
      &ui.Button(resultButtons, "UsernameChangeSuccessOkayButton", "OK", closeBoth, {.size = {300, kit::kButtonHeight}});
  // All three share one place and start hidden, so whichever is shown has to answer to both the
  // default and the cancel input.
  for (engine::Button* b : {&okay, u.created, u.changed}) kit::MarkCancel(kit::MarkDefault(*b));
  okay.Object().SetActive(false);
  u.created->Object().SetActive(false);
  u.changed->Object().SetActive(false);

  // The copies of this lambda and `open` share one flag through the shared_ptr, which outlives
  // this function. After open(true), for example, Submit and Enter both run
  // RunValidateChangeUserName.
  auto submit = [&names, results, changing] {
    results->SetActive(true);
    if (*changing) {
      names.RunValidateChangeUserName();
    } else {
      names.RunValidateCreateUserName();
    }
  };
  engine::SceneObject& buttons = ui.Buttons(*w.box, "UsernameButtons");
  kit::MarkCancel(ui.Button(buttons, "UsernameCancelButton", "Cancel", [panel] { panel->SetActive(false); },
                            {.kind = kit::ButtonKind::kWarning}));
  kit::MarkDefault(ui.Button(buttons, "UsernameSubmitButton", "Submit", submit, {.confirm = true}));
  field.input->onSubmit.AddListener([submit](const std::string&) { submit(); });

  engine::TextInput* input = field.input;
  // The mode is set and the old entry cleared before the panel appears, so an earlier name is
  // never carried into a new opening.
  u.open = [&names, panel, input, changing](bool change) {
    *changing = change;
    if (change) {
      names.ChangeUserButton();
    } else {
      names.CreateUserButton();
    }
    input->SetText("", false);
    panel->SetActive(true);
  };

  names.userNameInputText = field.input;
  names.alertHeader = &header;
  names.alertBody = &body;
  names.usernamePanelHeaderText = &title;
  names.usernamePanelSubHeaderText = &subTitle;
  names.okayButton = &okay.Object();
  names.successOkayButton = &u.created->Object();
  names.changeSuccessOkayButton = &u.changed->Object();
  return u;
}

}  // namespace game::scenes::menu
