#pragma once

#include "platform/ui/text/ParagraphLayout.h"

#include <list>
#include <memory>
#include <unordered_map>

namespace platform::ui {

// The laid-out paragraphs of a text view by paragraph number, the least
// recently used dropped beyond a capacity.
class LayoutCache {
 public:
  explicit LayoutCache(qsizetype capacity) : m_capacity(capacity) {}

  // The layout of `paragraph`, or null; a hit becomes the most recent.
  ParagraphLayout* find(qsizetype paragraph);
  ParagraphLayout* insert(qsizetype paragraph, std::unique_ptr<ParagraphLayout> layout);
  void remove(qsizetype paragraph);
  // Takes the layout of `paragraph` out of the cache; null when none.
  std::unique_ptr<ParagraphLayout> take(qsizetype paragraph);
  void clear();
  qsizetype size() const { return qsizetype(m_entries.size()); }

  // Follows an edit of the paragraphs: `removed` from `first` on gave way to
  // `inserted` new ones; their layouts go, later ones are renumbered.
  void followEdit(qsizetype first, qsizetype removed, qsizetype inserted);

 private:
  struct Entry {
    std::unique_ptr<ParagraphLayout> layout;
    std::list<qsizetype>::iterator recent;
  };
  qsizetype m_capacity;
  std::unordered_map<qsizetype, Entry> m_entries;
  std::list<qsizetype> m_recent;  // most recent first
};

}  // namespace platform::ui
