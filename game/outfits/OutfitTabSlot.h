// OutfitTabSlot: where a shop tab keeps the scene pieces of one of its ten
// items (preview picture, paw print, price label, bought and not-bought
// looks), as pointers to the tab controller's named fields. The tab reads its
// fields through these when it builds its item array, and a scene builder
// fills them through the same table, so the two always agree on the order.
#pragma once

namespace engine {
class Label;
class SceneObject;
struct Sprite;
}  // namespace engine

namespace game {

template <class Tab>
struct OutfitTabSlot {
  const engine::Sprite* Tab::*sprite;
  engine::SceneObject* Tab::*pawPrint;
  engine::SceneObject* Tab::*costTextObj;
  engine::Label* Tab::*costText;
  engine::SceneObject* Tab::*purchasedDisplay;
  engine::SceneObject* Tab::*unpurchasedDisplay;
};

}  // namespace game
