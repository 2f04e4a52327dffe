#pragma once
#include <windows.h>

#include <memory>
#include <type_traits>

namespace kolvane::dialogs::win32 {

struct GdiObjectDelete {
  void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
using Brush = std::unique_ptr<std::remove_pointer_t<HBRUSH>, GdiObjectDelete>;
using Bitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiObjectDelete>;

// Selects `object` into `dc` for one scope and puts the previous one back; a null object leaves
// the context as it is.
class Selected {
 public:
  Selected(HDC dc, HGDIOBJ object)
      : m_dc(dc), m_previous(object ? SelectObject(dc, object) : nullptr) {}
  ~Selected() {
    if (m_previous) SelectObject(m_dc, m_previous);
  }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  HDC m_dc;
  HGDIOBJ m_previous;
};

}  // namespace kolvane::dialogs::win32
