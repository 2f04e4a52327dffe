/*
 * Keeps the caller's items in their original order beside a separate permutation for display. The
 * selection is a shown position, and Chosen translates it back to an index into the caller's
 * vector, so sorting does not change what an answer refers to.
 */
#include "dialogs/choice_list.h"

#include <algorithm>
#include <numeric>

namespace kolvane::dialogs {
namespace {

// Folds ASCII letters only; other bytes keep their unsigned value in comparisons.
unsigned char Fold(char c) {
  auto u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

bool LessIgnoringCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return Fold(x) < Fold(y); });
}

std::vector<size_t> Identity(size_t n) {
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t{0});
  return order;
}

}  // namespace

ChoiceList::ChoiceList(std::vector<std::string> items, std::vector<size_t> order)
    : m_items(std::move(items)), m_order(std::move(order)) {
  if (!m_order.empty()) m_selection = 0;
}

ChoiceList ChoiceList::Sorted(const std::vector<std::string>& items) {
  std::vector<size_t> order = Identity(items.size());
  // Stability keeps texts that differ only in case in input order: {"b", "A", "a"} gives order {1,
  // 2, 0}, so shown position 0 is item 1.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return LessIgnoringCase(items[a], items[b]); });
  return ChoiceList(items, std::move(order));
}

ChoiceList ChoiceList::InOrder(const std::vector<std::string>& items) {
  return ChoiceList(items, Identity(items.size()));
}

std::vector<std::string> ChoiceList::ShownTexts() const {
  std::vector<std::string> texts;
  for (size_t i : m_order) texts.push_back(m_items[i]);
  return texts;
}

void ChoiceList::Select(size_t shown) {
  // A position past the end is ignored and the earlier selection stays.
  if (shown < m_order.size()) m_selection = shown;
}

// Yields the shown position, fit for Select, of the first case-sensitive match.
std::optional<size_t> ChoiceList::Find(const std::string& text) const {
  for (size_t shown = 0; shown < m_order.size(); ++shown) {
    if (m_items[m_order[shown]] == text) return shown;
  }
  return std::nullopt;
}

std::optional<size_t> ChoiceList::Chosen() const {
  if (!m_selection) return std::nullopt;
  return m_order[*m_selection];
}

}  // namespace kolvane::dialogs
