#pragma once
// State of the flat option controls that lie over the draw surface on the menu.
// The game reads and writes these objects; a UI layer draws them (Dear ImGui)
// and feeds user input back into them. Texts are in the game's code page
// (1252); the drawing layer converts to and from UTF-8.
#include <functional>
#include <string>
#include <vector>

namespace kv {

struct TControl {
  std::string name;
  int left = 0, top = 0, width = 0, height = 0;
  bool visible = true;
};

struct TFlatEdit : TControl {
  std::string text;
  int maxLength = 0;  // 0 = no limit
  bool focused = false;
};

struct TFlatButton : TControl {
  std::string caption;
  std::function<void()> onClick;
};

struct TFlatSpinEditInteger : TControl {
  int minValue = 0, maxValue = 0;
  int value = 0;
  void SetValue(int v) { value = v < minValue ? minValue : v > maxValue ? maxValue : v; }
};

struct TFlatListBox : TControl {
  std::vector<std::string> items;
  int itemIndex = -1;  // -1 = nothing selected
  std::function<void()> onClick;
  std::string Selected() const {
    return itemIndex >= 0 && itemIndex < static_cast<int>(items.size()) ? items[static_cast<size_t>(itemIndex)] : std::string();
  }
  void SetItemIndex(int i) { itemIndex = i >= 0 && i < static_cast<int>(items.size()) ? i : -1; }
  void Clear() {
    items.clear();
    itemIndex = -1;
  }
};

// A drop-down list has the same state as a list box.
struct TFlatComboBox : TFlatListBox {};

struct TFlatCheckBox : TControl {
  std::string caption;
  bool checked = false;
};

struct TFlatTabControl : TControl {
  std::vector<std::string> tabs;
  int tabIndex = 0;
  std::function<void()> onTabChanged;
};

struct TFlatLabel : TControl {
  std::string caption;
};

// A panel with a z-order among its siblings; the one in front is drawn last.
struct TFlatPanel : TControl {
  int zOrder = 0;
};

}  // namespace kv
