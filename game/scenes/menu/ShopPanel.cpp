// The outfit shop: a header row (title, balance, video button, close), the
// preview stage with the save button and its messages on the left, and the
// two tab pages with their item grids on the right. The pages are drawn in
// front of each other by sibling order (CustomizeMenusController::ChangeTab).
#include <array>
#include <functional>
#include <string>

#include "engine/core/Scene.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "game/ads/AdsButtonCustomizationPanel.h"
#include "game/data/ItemTable.h"
#include "game/outfits/CustomizeHatsController.h"
#include "game/outfits/CustomizeMenusController.h"
#include "game/outfits/CustomizeNeckwearController.h"
#include "game/outfits/OutfitPreviewPicture.h"
#include "game/outfits/ShopBalanceLabel.h"
#include "game/outfits/ShopTabButtons.h"
#include "game/scenes/menu/MenuBuild.h"

namespace game::scenes::menu {
namespace {

using engine::Vec2;

// The preview cat: canvas pixels per world unit of its sprite (the 3-unit
// preview frame is drawn 480 pixels tall). Item pictures are drawn for the
// run cat; the preview cat is twice as big.
constexpr float kPreviewPixelsPerUnit = 160.0f;
constexpr float kPreviewItemScale = 2.0f;

constexpr Vec2 kBoxSize{1820, 1020};
constexpr Vec2 kCellSize{250, 220};
constexpr engine::Color kCellColor = engine::Color::Hex(0xFFFBF3);
constexpr engine::Color kPageColor = engine::Color::Hex(0xF6E7CC);

// A child that fills its parent and stays out of any layout group there.
engine::RectTransform& Overlaid(engine::SceneObject& parent, const std::string& name) {
  engine::RectTransform& rt = engine::CreateUiObject(parent, name);
  rt.SetStretch();
  rt.Object().Add<engine::LayoutElement>().ignoreLayout = true;
  return rt;
}

// A child pinned to a corner or an edge's middle of its parent (`corner` in
// fractions of the parent), `inset` in from it, out of any layout.
template <class Piece>
Piece& Pinned(Piece& piece, Vec2 corner, Vec2 inset) {
  piece.Object().template Get<engine::RectTransform>()->SetAnchored(
      corner, piece.Object().template Get<engine::RectTransform>()->sizeDelta,
      {corner.x > 0.5f ? -inset.x : inset.x, corner.y > 0.5f ? -inset.y : inset.y});
  piece.Object().template Add<engine::LayoutElement>().ignoreLayout = true;
  return piece;
}


// The pieces of one item button, for its tab's fields.
struct Cell {
  engine::SceneObject* pawPrint = nullptr;
  engine::SceneObject* costTextObj = nullptr;
  engine::SceneObject* purchased = nullptr;
  engine::SceneObject* unpurchased = nullptr;
};

// One item button, its pieces pinned to the cell's edges: the picture at
// the top, a label band at the bottom ("None", "Owned", or the price with
// the lock in the top-right corner), the paw print in the top-left corner.
Cell BuildCell(MenuBuild& m, engine::SceneObject& page, const std::string& id, const std::string& sprite,
               std::function<void()> onClick) {
  const std::string name = "Item_" + (id.empty() ? std::string("none") : id);
  engine::RectTransform& rt = engine::CreateUiObject(page, name);
  rt.sizeDelta = kCellSize;
  auto& bg = rt.Object().Add<engine::Image>();
  bg.color = kCellColor;
  bg.cornerRadius = 30.0f;
  m.ui.WithSound(rt.Object().Add<engine::Button>()).AddListener(std::move(onClick));
  constexpr Vec2 kBandInset{0, 12};

  Cell cell;
  if (id.empty()) {
    auto& none = Pinned(kit::Text(rt.Object(), name + "None", "None", 40.0f, {230, 56}), {0.5f, 0}, kBandInset);
    none.color = kit::kLeafDark;
    none.bold = true;
  } else {
    Pinned(kit::Picture(rt.Object(), name + "Picture", sprite, {190, 130}), {0.5f, 1}, {0, 20});
    auto& owned = Pinned(kit::Text(rt.Object(), name + "Owned", "Owned", 34.0f, {230, 56}), {0.5f, 0}, kBandInset);
    owned.color = kit::kLeafDark;
    owned.bold = true;
    cell.purchased = &owned.Object();
    engine::SceneObject& price = Overlaid(rt.Object(), name + "Unpurchased").Object();
    cell.unpurchased = &price;
    auto& cost = Pinned(kit::Text(price, name + "CostText", "", 36.0f, {230, 56}), {0.5f, 0}, kBandInset);
    cost.bold = true;
    cell.costTextObj = &cost.Object();
    Pinned(kit::Picture(price, name + "Lock", "IconLock", {46, 46}), {1, 1}, {14, 14});
  }
  auto& paw = Pinned(kit::Picture(rt.Object(), name + "PawPrint", "PawPrint", {64, 64}), {0, 1}, {12, 12});
  paw.Object().SetActive(false);
  cell.pawPrint = &paw.Object();
  return cell;
}

// A tab page: an opaque sheet (so the page in front hides the other) with
// its grid of items.
engine::SceneObject& TabPage(engine::SceneObject& tabs, const std::string& name) {
  engine::RectTransform& rt = engine::CreateUiObject(tabs, name);
  rt.SetStretch();
  auto& img = rt.Object().Add<engine::Image>();
  img.color = kPageColor;
  img.cornerRadius = 36.0f;
  auto& grid = rt.Object().Add<engine::GridLayoutGroup>();
  grid.cellSize = kCellSize;
  grid.spacing = {25, 20};
  grid.columns = 4;
  grid.childAlignment = engine::ChildAlignment::kMiddleCenter;
  return rt.Object();
}

// The hat and neckwear pages, wired into their tab controllers.
template <class Tab>
void BuildTab(MenuBuild& m, engine::SceneObject& page, Tab& tab, const std::array<ItemInfo, 11>& items,
              const std::string& spritePrefix, engine::SceneObject*& noItemPawPrint,
              const std::function<void(std::string)>& preview) {
  const auto& slots = Tab::ItemSlots();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string id(items[i].id);
    const std::string sprite = spritePrefix + id;
    Cell cell = BuildCell(m, page, id, sprite, [preview, id] { preview(id); });
    if (i == 0) {
      noItemPawPrint = cell.pawPrint;
      continue;
    }
    const auto& slot = slots[i - 1];
    tab.*slot.sprite = kit::SpriteNamed(*m.scene, sprite);
    tab.*slot.pawPrint = cell.pawPrint;
    tab.*slot.costTextObj = cell.costTextObj;
    tab.*slot.purchasedDisplay = cell.purchased;
    tab.*slot.unpurchasedDisplay = cell.unpurchased;
  }
}

// A preview picture placed at one of the preview cat's anchors.
engine::Image& PreviewPart(MenuBuild& m, engine::SceneObject& cat, const std::string& name, const std::string& sprite,
                           const char* anchor, float scale) {
  engine::RectTransform& rt = engine::CreateUiObject(cat, name);
  const engine::Sprite* body = kit::SpriteNamed(*m.scene, "CatPreview");
  const engine::Vec2* at = body ? body->FindAnchor(anchor) : nullptr;
  // Anchored at the cat's pivot (the bottom centre of its frame).
  const Vec2 catPivot = body ? body->pivot : Vec2{0.5f, 0.0f};
  rt.anchorMin = rt.anchorMax = catPivot;
  rt.anchoredPosition = at ? *at * kPreviewPixelsPerUnit : Vec2{};
  auto& img = rt.Object().Add<engine::Image>();
  img.SetSprite(sprite);
  img.preserveAspect = true;
  img.raycastTarget = false;
  auto& fit = rt.Object().Add<OutfitPreviewPicture>();
  fit.canvasPixelsPerUnit = kPreviewPixelsPerUnit;
  fit.scale = scale;
  if (const engine::Sprite* s = kit::SpriteNamed(*m.scene, sprite)) {
    OutfitPreviewPicture::Fit(rt, *s, kPreviewPixelsPerUnit, scale);
  }
  return img;
}

// The stage: sky, grass and the preview cat with its ear, hat and neckwear.
void BuildStage(MenuBuild& m, engine::SceneObject& column) {
  auto& hats = *m.data->Get<CustomizeHatsController>();
  auto& necks = *m.data->Get<CustomizeNeckwearController>();
  auto& stage = kit::Panel(column, "PreviewStage", {560, 600}, {}, kit::kSky, 44.0f);
  auto& grass = kit::Pill(stage, "PreviewGrass", {560, 110}, {0, 0}, kit::kLeaf, {0.5f, 0.0f});
  grass.Get<engine::Image>()->cornerRadius = 44.0f;
  engine::RectTransform& catRt = engine::CreateUiObject(stage, "CatPreview");
  catRt.SetAnchored({0.5f, 0.0f}, {480, 480}, {0, 60});
  if (const engine::Sprite* catSprite = kit::SpriteNamed(*m.scene, "CatPreview")) {
    OutfitPreviewPicture::Fit(catRt, *catSprite, kPreviewPixelsPerUnit, 1.0f);
  }
  auto& catImage = catRt.Object().Add<engine::Image>();
  catImage.SetSprite("CatPreview");
  catImage.preserveAspect = true;
  catImage.raycastTarget = false;
  engine::SceneObject& cat = catRt.Object();
  auto& ear = PreviewPart(m, cat, "CatPreviewEar", "CatPreviewEar", "ear", 1.0f);
  auto& hatPicture = PreviewPart(m, cat, "PreviewHat", "", "hat", kPreviewItemScale);
  auto& neckPicture = PreviewPart(m, cat, "PreviewNeckwear", "", "neck", kPreviewItemScale);
  hatPicture.Object().SetActive(false);
  neckPicture.Object().SetActive(false);
  hats.previewHat = &hatPicture.Object();
  hats.catEar = &ear.Object();
  necks.previewNeckwear = &neckPicture.Object();
}

// A message pill filling the messages' slot.
engine::SceneObject& Message(engine::SceneObject& slot, const std::string& name, const std::string& text,
                             engine::Color color) {
  engine::RectTransform& rt = Overlaid(slot, name);
  auto& img = rt.Object().Add<engine::Image>();
  img.color = color;
  img.cornerRadius = 42.0f;
  auto& label = kit::Text(rt.Object(), name + "Text", text, 40.0f, {520, 80});
  label.color = kit::kCream;
  label.bold = true;
  rt.Object().SetActive(false);
  return rt.Object();
}

}  // namespace

void BuildShopPanel(MenuBuild& m) {
  auto& shop = *m.data->Get<CustomizeMenusController>();
  auto& hats = *m.data->Get<CustomizeHatsController>();
  auto& necks = *m.data->Get<CustomizeNeckwearController>();
  auto& shopVideo = *m.data->Get<AdsButtonCustomizationPanel>();

  auto& overlay = kit::Overlay(*m.canvas, "CustomizationPanel");
  kit::SetLayer(overlay, MenuLayer::kShop);
  auto& box = kit::Panel(overlay, "ShopBox", kBoxSize);
  m.shop = &overlay;

  // Header: the title on the left; balance, video button and close on the
  // right, side by side (the video button comes and goes with the video).
  engine::RectTransform& header = engine::CreateUiObject(box, "ShopHeader");
  header.SetHorizontalStretch(1.0f, 110, -30, 60, 30);
  auto& headerRow = header.Object().Add<engine::HorizontalLayoutGroup>();
  headerRow.spacing = 24;
  headerRow.childAlignment = engine::ChildAlignment::kMiddleLeft;
  auto& title = kit::Text(header.Object(), "ShopTitle", "Outfit shop", 76.0f, {600, 110});
  title.bold = true;
  title.align = engine::HorizontalAlign::kLeft;
  engine::RectTransform& spacer = engine::CreateUiObject(header.Object(), "ShopHeaderSpace");
  spacer.sizeDelta = {0, 0};
  spacer.Object().Add<engine::LayoutElement>().flexible = 1.0f;
  auto& balance = kit::Pill(header.Object(), "ShopCollectibles", {330, 100}, {}, kPageColor);
  kit::Text(balance, "ShopCollectiblesText", "<sprite=0> 0", 52.0f, {300, 90}).bold = true;
  auto& video = kit::IconButton(header.Object(), "ShopAdsButton", "IconVideo", 100.0f, {}, nullptr, {0.5f, 0.5f},
                                kit::kGold);
  video.Object().SetActive(false);
  m.ui.WithSound(video);
  kit::MarkCancel(m.ui.WithSound(kit::IconButton(header.Object(), "CloseShopButton", "IconClose", 110.0f, {},
                                                 [&shop] { shop.CloseCustomizationPanel(); }, {0.5f, 0.5f},
                                                 kit::kTerracotta)));
  shopVideo.adButton = &video;
  shopVideo.rewardWindow = m.reward.window.overlay;
  shopVideo.rewardWindowHeader = m.reward.header;
  shopVideo.rewardWindowBody = m.reward.body;

  // Left: the stage, then the save messages (sharing one slot), then Save.
  auto& left = kit::Cluster<engine::VerticalLayoutGroup>(box, "PreviewColumn", {0, 1}, {40, -170}, 8.0f);
  left.childAlignment = engine::ChildAlignment::kUpperCenter;
  BuildStage(m, left.Object());
  engine::RectTransform& messages = engine::CreateUiObject(left.Object(), "SaveMessages");
  messages.sizeDelta = {540, 84};
  engine::SceneObject& saved = Message(messages.Object(), "SaveSuccessful", "Saved! Looking sharp.", kit::kLeafDark);
  engine::SceneObject& failed = Message(messages.Object(), "SaveFailed", "Not enough fish treats!", kit::kTerracotta);
  m.ui.WithSound(kit::TextButton(left.Object(), "SaveButton", "Save", {400, 120}, {}, [&shop] { shop.SaveClothes(); }),
                 true);

  // Right: the tab buttons over the two pages.
  auto& tabRow = kit::Cluster<engine::HorizontalLayoutGroup>(box, "TabButtons", {0, 1}, {660, -122}, 20.0f);
  auto& hatsButton = kit::TextButton(tabRow.Object(), "HatsTabButton", "Hats", {300, 96}, {}, [&shop] {
    shop.HideSaveAlerts();
    shop.ChangeTab(1);
  });
  auto& necksButton = kit::TextButton(tabRow.Object(), "NeckwearTabButton", "Neckwear", {300, 96}, {}, [&shop] {
    shop.HideSaveAlerts();
    shop.ChangeTab(2);
  });
  m.ui.WithSound(hatsButton);
  m.ui.WithSound(necksButton);
  auto& tabLook = box.Add<ShopTabButtons>();
  tabLook.shop = &shop;
  tabLook.hatsButton = hatsButton.Object().Get<engine::Image>();
  tabLook.neckwearButton = necksButton.Object().Get<engine::Image>();
  engine::RectTransform& tabs = engine::CreateUiObject(box, "Tabs");
  tabs.SetAnchored({0, 1}, {1140, 720}, {630, -250});
  auto& neckPage = TabPage(tabs.Object(), "NeckTabPanel");
  auto& hatPage = TabPage(tabs.Object(), "HatTabPanel");  // later sibling: in front at first
  BuildTab(m, hatPage, hats, kHatItems, "Hat_", hats.noHatPawPrint, [&shop, &hats](const std::string& id) {
    shop.HideSaveAlerts();
    hats.PreviewHat(id);
  });
  BuildTab(m, neckPage, necks, kNeckwearItems, "Neck_", necks.noNeckwearPawPrint,
           [&shop, &necks](const std::string& id) {
             shop.HideSaveAlerts();
             necks.PreviewNeckwear(id);
           });

  // The balance label and the refused-purchase message follow the record
  // while the shop is open (treats can come from a video or the about gift).
  auto& watch = overlay.Add<ShopBalanceLabel>();
  watch.shop = &shop;
  watch.dataControllerObj = m.data;
  overlay.SetActive(false);

  shop.customizationPanel = &overlay;
  shop.hatTabPanel = &hatPage;
  shop.neckTabPanel = &neckPage;
  shop.saveFailed = &failed;
  shop.saveSuccessful = &saved;
  shop.titleText = m.title;
  shop.collectiblesGameObj = &balance;
}

}  // namespace game::scenes::menu
