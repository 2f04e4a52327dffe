#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kolvane::dialogs {

// The items of a drop-down list as shown, each tied to its index in the caller's list, with
// the first shown item preselected.
class ChoiceList {
 public:
  // Sorted as a CBS_SORT combo box sorts: ASCII letters case-insensitively, other bytes by
  // value, equal names in the caller's order. Names differing only in case all stay.
  static ChoiceList Sorted(const std::vector<std::string>& items);
  // In the caller's order.
  static ChoiceList InOrder(const std::vector<std::string>& items);

  size_t Count() const { return m_order.size(); }
  const std::string& Text(size_t shown) const { return m_items[m_order.at(shown)]; }
  std::vector<std::string> ShownTexts() const;
  // The shown index of the selection; none when the list is empty.
  std::optional<size_t> Selection() const { return m_selection; }
  // Ignored when `shown` is out of range.
  void Select(size_t shown);
  // The shown index of the first item whose text is `text`.
  std::optional<size_t> Find(const std::string& text) const;
  // The caller's index of the selected item: what OK yields. None when nothing is selected.
  std::optional<size_t> Chosen() const;

 private:
  ChoiceList(std::vector<std::string> items, std::vector<size_t> order);
  std::vector<std::string> m_items;
  std::vector<size_t> m_order;
  std::optional<size_t> m_selection;
};

}  // namespace kolvane::dialogs
