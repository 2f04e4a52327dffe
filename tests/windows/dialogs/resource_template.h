#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kolvane::dialogs::check {

struct ResourceControl {
  int id;
  std::string className;  // the system's name for a class given by its atom
  std::string text;
  int x, y, cx, cy;
  uint32_t style;
};
struct ResourceDialog {
  uint32_t style;
  int cx, cy, pointSize;
  std::string font;
  std::vector<ResourceControl> controls;
};

// Dialog template `id` as this program's resources hold it (DLGTEMPLATE and its items).
ResourceDialog LoadTemplate(int id);

}  // namespace kolvane::dialogs::check
