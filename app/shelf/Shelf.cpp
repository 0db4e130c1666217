/*
 * Side changes go through setSide(), which also puts the chosen entry on the list, while bulk
 * changes edit a copy and hand it to setEntries(), so that listeners get one entriesChanged() for
 * a batch. An empty side is filled from firstEntryOtherThan() with the opposite side, which keeps
 * both from being filled with the same entry. Usage signals go out after the change, so the size
 * they carry is the new one.
 */
#include "app/shelf/Shelf.h"

#include "app/analytics/ActionAnalytics.h"
#include "app/shelf/ShelfData.h"
#include "platform/ui/Localized.h"

#include <QFileInfo>

#include <algorithm>

namespace vantry::app {

namespace {

// What a shelf's usage signal says: its size and the named entry's file
// extension ("" for a clipping or no entry).
ActionAnalytics::Properties shelfProperties(qsizetype count, const std::optional<ShelfEntry>& entry) {
  const std::optional<QUrl> url = entry ? entry->url() : std::nullopt;
  return {{ActionAnalytics::PropertyKey::numberOfShelfEntries, QString::number(count)},
          {ActionAnalytics::PropertyKey::fileExtension, url ? QFileInfo(url->path()).suffix() : QString()}};
}

std::optional<ShelfEntry> firstOf(const QList<ShelfEntry>& entries) {
  return entries.isEmpty() ? std::nullopt : std::optional(entries.front());
}

}  // namespace

// Nothing can be connected yet, so the Qt signals raised here reach no one; the usage signal of
// add() is sent even for an empty list.
Shelf::Shelf(const QList<ShelfEntry>& entries, QObject* parent) : QObject(parent) { add(entries); }

void Shelf::setEntries(QList<ShelfEntry> entries) {
  m_entries = std::move(entries);
  Q_EMIT entriesChanged();
}

void Shelf::setAEntry(std::optional<ShelfEntry> entry) {
  if (setSide(m_aEntry, std::move(entry), &Shelf::aEntryChanged))
    ActionAnalytics::send(ActionAnalytics::Action::setAEntry, shelfProperties(m_entries.size(), m_aEntry));
}

void Shelf::setBEntry(std::optional<ShelfEntry> entry) {
  if (setSide(m_bEntry, std::move(entry), &Shelf::bEntryChanged))
    ActionAnalytics::send(ActionAnalytics::Action::setBEntry, shelfProperties(m_entries.size(), m_bEntry));
}

bool Shelf::setSide(std::optional<ShelfEntry>& side, std::optional<ShelfEntry> entry,
                    void (Shelf::*changed)()) {
  if (side == entry) return false;
  side = std::move(entry);
  Q_EMIT(this->*changed)();
  // Clearing a side ends here: its change signal has gone out, but nothing is appended and the
  // caller sends no usage signal.
  if (!side) return false;
  append(*side);
  return true;
}

void Shelf::append(const ShelfEntry& entry) {
  if (m_entries.contains(entry)) return;
  m_entries.append(entry);
  Q_EMIT entriesChanged();
}

void Shelf::appendNew(const QList<ShelfEntry>& entries) {
  QList<ShelfEntry> added = m_entries;
  for (const ShelfEntry& entry : entries)
    if (!added.contains(entry)) added.append(entry);
  if (added.size() != m_entries.size()) setEntries(std::move(added));
}

void Shelf::add(const QList<ShelfEntry>& entries) {
  appendNew(entries);
  // With x and y added to an empty shelf, A takes x and B takes y. With x alone, B finds nothing,
  // and setting an empty side to none does nothing and raises no signal.
  if (!m_aEntry) setAEntry(firstEntryOtherThan(m_bEntry));
  if (!m_bEntry) setBEntry(firstEntryOtherThan(m_aEntry));
  ActionAnalytics::send(ActionAnalytics::Action::addEntriesToComparisonShelf,
                        shelfProperties(m_entries.size(), firstOf(m_entries)));
}

void Shelf::insert(const QList<ShelfEntry>& entries, qsizetype position) {
  QList<ShelfEntry> moved = m_entries;
  qsizetype at = position;
  for (const ShelfEntry& entry : entries) {
    const qsizetype index = moved.indexOf(entry);
    if (index >= 0) {
      moved.removeAt(index);
      // Removing an entry ahead of the target shifts the target left. Moving a to position 3 in a,
      // b, c, d leaves b, c, d and lowers the target to 2, giving b, c, a, d.
      if (index < at) --at;
    }
    at = std::clamp<qsizetype>(at, 0, moved.size());
    moved.insert(at, entry);
  }
  setEntries(std::move(moved));
}

void Shelf::remove(const ShelfEntry& entry) {
  // At least two entries remain after a removal, so a side can be refilled without repeating the
  // other. Removing x from x, y, z with A = x and B = y gives A = z.
  if (m_entries.size() < 3) return;
  if (m_entries.removeOne(entry)) Q_EMIT entriesChanged();
  if (entry == m_aEntry) setAEntry(firstEntryOtherThan(m_bEntry));
  if (entry == m_bEntry) setBEntry(firstEntryOtherThan(m_aEntry));
}

void Shelf::removeEntries(const QList<ShelfEntry>& entries) {
  // load() passes m_entries itself as `entries`; filtering a copy keeps that argument unchanged
  // while it is searched.
  QList<ShelfEntry> kept = m_entries;
  kept.removeIf(
      [&](const ShelfEntry& held) { return entries.contains(held) && held != m_aEntry && held != m_bEntry; });
  if (kept.size() != m_entries.size()) setEntries(std::move(kept));
  ActionAnalytics::send(ActionAnalytics::Action::removeEntriesFromComparisonShelf,
                        shelfProperties(m_entries.size(), firstOf(m_entries)));
}

void Shelf::load(const ShelfData& data) {
  removeEntries(m_entries);
  // The package's sides are taken before a side it leaves empty is filled:
  // filled first, that side would take the entry the package puts on the
  // other one.
  appendNew(data.entries);
  if (data.aEntry) setAEntry(data.aEntry);
  if (data.bEntry) setBEntry(data.bEntry);
  add({});
}

QString Shelf::comparisonTitle() const {
  // U+2194 U+FE0E: the arrow in its text presentation, never an emoji.
  const QString arrow = QStringLiteral(" \u2194\uFE0E ");
  if (m_aEntry && m_bEntry) return m_aEntry->windowTitle() + arrow + m_bEntry->windowTitle();
  if (m_aEntry) return m_aEntry->windowTitle();
  if (m_bEntry) return QStringLiteral("\u2B71") + arrow + m_bEntry->windowTitle();
  return platform::ui::L("common.new-comparison", "New Comparison");
}

bool Shelf::hasNonTemporaryEntries() const {
  return std::ranges::any_of(m_entries, [](const ShelfEntry& entry) { return !entry.isTemporaryItem(); });
}

std::optional<ShelfEntry> Shelf::firstEntryOtherThan(const std::optional<ShelfEntry>& other) const {
  // An empty `other` differs from every entry, so the first one on the shelf is returned.
  for (const ShelfEntry& entry : m_entries)
    if (entry != other) return entry;
  return std::nullopt;
}

}  // namespace vantry::app
