#pragma once

#include "app/shelf/ShelfEntry.h"

#include <QList>
#include <QObject>

#include <optional>

namespace vantry::app {

struct ShelfData;

// The entries a comparison window gathers and the two it compares, side A
// (left) and side B (right). The entries are kept in order without
// duplicates; the sides hold entry values, so moving an entry leaves them.
// Adding fills an empty side with the first entry other than the other
// side, so that two added entries are compared at once. Main thread only.
class Shelf : public QObject {
  Q_OBJECT

 public:
  explicit Shelf(const QList<ShelfEntry>& entries = {}, QObject* parent = nullptr);

  const QList<ShelfEntry>& entries() const { return m_entries; }
  // Replaces the whole list; the sides stay as they are.
  void setEntries(QList<ShelfEntry> entries);

  const std::optional<ShelfEntry>& aEntry() const { return m_aEntry; }
  const std::optional<ShelfEntry>& bEntry() const { return m_bEntry; }
  // A side set to an entry not on the shelf appends it.
  void setAEntry(std::optional<ShelfEntry> entry);
  void setBEntry(std::optional<ShelfEntry> entry);

  // Appends what is not there yet, then fills an empty side.
  void add(const QList<ShelfEntry>& entries);
  // Puts the entries at `position` (clamped to the list), moving those that
  // are already on the shelf; the sides stay.
  void insert(const QList<ShelfEntry>& entries, qsizetype position);
  // Removes `entry` when three or more are on the shelf, replacing a side
  // that named it.
  void remove(const ShelfEntry& entry);
  // Removes the given entries except the two sides.
  void removeEntries(const QList<ShelfEntry>& entries);

  // Puts a saved comparison on the shelf: every entry but the two sides
  // goes, the package's entries are added, its sides, where present, are
  // chosen, and then a side still empty is filled as adding fills it.
  void load(const ShelfData& data);

  // "a ↔︎ b" from the sides' window titles, "New Comparison" with neither.
  QString comparisonTitle() const;
  // Whether an entry is a clipping or a file outside the temporary folders:
  // only such a comparison is kept among the recent comparisons.
  bool hasNonTemporaryEntries() const;

  // The first entry in shelf order that is not `other`.
  std::optional<ShelfEntry> firstEntryOtherThan(const std::optional<ShelfEntry>& other) const;

 Q_SIGNALS:
  void entriesChanged();
  void aEntryChanged();
  void bEntryChanged();

 private:
  void append(const ShelfEntry& entry);
  // Appends the entries not on the shelf yet, in order; the sides stay.
  void appendNew(const QList<ShelfEntry>& entries);
  // True when the side changed to an entry (which is then on the shelf).
  bool setSide(std::optional<ShelfEntry>& side, std::optional<ShelfEntry> entry, void (Shelf::*changed)());

  QList<ShelfEntry> m_entries;
  std::optional<ShelfEntry> m_aEntry;
  std::optional<ShelfEntry> m_bEntry;
};

}  // namespace vantry::app
