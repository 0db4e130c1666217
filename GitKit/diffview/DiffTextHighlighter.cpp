#include "GitKit/diffview/DiffTextHighlighter.h"

#include "GitCore/diff/Delta.h"
#include "GitKit/difftext/DiffTextAttributes.h"
#include "GitKit/difftext/HunkWithMiniRanges.h"
#include "platform/DispatchQueue.h"
#include "themes/ThemeManager.h"
#include "themes/TokenStyling.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace vantry {

using platform::TextRange;

size_t DiffTextHighlighter::PlaceHash::operator()(const Place& place) const {
  size_t hash = qHash(place.file);
  for (std::int64_t number : {place.oldStart, place.oldLines, place.newStart, place.newLines})
    hash = hash * 31 + std::hash<std::int64_t>()(number);
  return hash;
}

const ThemeManager& DiffTextHighlighter::defaultThemes() { return ThemeManager::shared(); }

DiffTextHighlighter::DiffTextHighlighter(platform::ui::TextStorage& storage, HighlightTransport& transport,
                                         const ThemeManager& themes, QObject* parent)
    : QObject(parent), m_storage(&storage), m_transport(transport), m_themes(themes) {
  connect(&storage, &platform::ui::TextStorage::edited, this, &DiffTextHighlighter::storageEdited);
}

// The requests go with the map, each cancelling its job at the service.
DiffTextHighlighter::~DiffTextHighlighter() = default;

void DiffTextHighlighter::storageEdited(platform::ui::TextStorage::EditMask mask, TextRange range,
                                        qsizetype delta) {
  // Styling (the tokens applied here among it) moves no text.
  if (!mask.testFlag(platform::ui::TextStorage::Edit::characters)) return;
  followEdit(range, delta);
  if (m_inSight) followDeferred(range, delta);
  requestHighlights(range);
}

void DiffTextHighlighter::deferRequests(std::function<TextRange()> inSight) {
  m_inSight = std::move(inSight);
}

void DiffTextHighlighter::endDeferring() {
  if (!m_inSight) return;
  m_inSight = nullptr;
  requestDeferred();
}

void DiffTextHighlighter::requestDeferred() {
  if (m_inSight || m_deferred.empty() || !m_storage) return;
  // A slice a turn, from the top, so that the main thread serves input in
  // between.
  qsizetype budget = kDeferredLengthPerTurn;
  std::vector<TextRange> slice;
  // Whole stretches, so that no hunk is asked for twice.
  auto next = m_deferred.begin();
  for (; budget > 0 && next != m_deferred.end(); ++next) {
    slice.push_back(*next);
    budget -= next->length;
  }
  m_deferred.erase(m_deferred.begin(), next);
  const qsizetype length = m_storage->length();
  for (const TextRange range : slice) {
    const qsizetype end = std::min(range.end(), length);
    if (range.location < end) requestHighlights(TextRange{range.location, end - range.location});
  }
  if (m_deferred.empty()) return;
  platform::DispatchQueue::main().async([self = QPointer(this)] {
    if (self) self->requestDeferred();
  });
}

void DiffTextHighlighter::followDeferred(TextRange range, qsizetype delta) {
  const qsizetype replacedEnd = range.end() - delta;  // in the text before the edit
  // The stretches wholly before the edit stay as they are, and those after
  // it only move: a text growing at its end costs a search an edit, not a
  // pass over every stretch.
  const auto first = std::partition_point(m_deferred.begin(), m_deferred.end(),
                                          [&](const TextRange& at) { return at.end() <= range.location; });
  const auto after = std::partition_point(first, m_deferred.end(),
                                          [&](const TextRange& at) { return at.location < replacedEnd; });
  // What the edit left of those it reached into, on either side; the edited
  // stretch is the edit's own to ask for or defer.
  std::vector<TextRange> left;
  for (auto at = first; at != after; ++at) {
    if (at->location < range.location) left.push_back(TextRange{at->location, range.location - at->location});
    if (at->end() > replacedEnd) left.push_back(TextRange{range.end(), at->end() - replacedEnd});
  }
  for (auto at = after; at != m_deferred.end(); ++at) at->location += delta;
  const std::size_t from = std::size_t(first - m_deferred.begin());
  m_deferred.erase(first, after);
  m_deferred.insert(m_deferred.begin() + std::ptrdiff_t(from), left.begin(), left.end());
  // Stretches an edit made touch become one: only those about the edit can.
  std::size_t index = from > 0 ? from - 1 : 0;
  const std::size_t last = std::min(m_deferred.size(), from + left.size() + 1);
  for (std::size_t end = last; index + 1 < end && index + 1 < m_deferred.size();) {
    TextRange& at = m_deferred[index];
    const TextRange next = m_deferred[index + 1];
    if (next.location > at.end()) {
      ++index;
      continue;
    }
    at = TextRange{at.location, std::max(at.end(), next.end()) - at.location};
    m_deferred.erase(m_deferred.begin() + std::ptrdiff_t(index) + 1);
    --end;
  }
}

void DiffTextHighlighter::defer(TextRange range) {
  if (range.isEmpty()) return;
  auto at = std::lower_bound(m_deferred.begin(), m_deferred.end(), range.location,
                             [](const TextRange& each, qsizetype location) { return each.end() < location; });
  if (at == m_deferred.end() || at->location > range.end()) {
    m_deferred.insert(at, range);
    return;
  }
  // Joins every stretch it touches.
  qsizetype start = std::min(at->location, range.location);
  qsizetype end = range.end();
  auto last = at;
  while (last != m_deferred.end() && last->location <= range.end()) {
    end = std::max(end, last->end());
    ++last;
  }
  *at = TextRange{start, end - start};
  m_deferred.erase(at + 1, last);
}

void DiffTextHighlighter::followEdit(TextRange range, qsizetype delta) {
  const qsizetype replacedEnd = range.end() - delta;  // in the text before the edit
  for (auto it = m_requests.begin(); it != m_requests.end();) {
    TextRange& at = it->second.range;
    if (at.location >= replacedEnd) {
      at.location += delta;
    } else if (at.end() > range.location) {
      // The edit reached into the hunk: the answer would colour text that
      // is no longer there. Whatever the edit left there is asked anew.
      it = m_requests.erase(it);
      continue;
    }
    ++it;
  }
}

void DiffTextHighlighter::requestHighlights(TextRange range) {
  if (!m_storage || range.isEmpty()) return;
  const platform::AttributedString& text = m_storage->attributedString();
  struct Found {
    std::shared_ptr<const Delta> delta;
    std::shared_ptr<const HunkWithMiniRanges> hunk;
    const void* value;
    TextRange range;
  };
  std::vector<Found> found;
  // The hunks of each file's stretch, read in one pass over the runs.
  text.enumerateAttributes(
      deltaAttribute(), diffHunkAttribute(), range,
      [&](const platform::AttributeValue& file, const platform::AttributeValue& value, TextRange part,
          bool&) {
        const auto hunk = value.as<HunkWithMiniRanges>();
        if (!hunk) return;
        const auto delta = file.as<Delta>();
        if (!delta) return;
        // The whole hunk, also where the edit covered only part of it. A
        // hunk's lines lie inside its file's, so a stretch that touches
        // neither end of the edit is the whole hunk already. The characters
        // just outside the stretch tell whether it goes on, so that a hunk
        // that ends with the edit, as the last one of an inserted file does,
        // is not walked again.
        const auto goesOn = [&](qsizetype index) {
          return index >= 0 && index < text.length() &&
                 text.attribute(diffHunkAttribute(), index).isEqual(value);
        };
        TextRange whole = part;
        if ((part.location == range.location || part.end() == range.end()) &&
            (goesOn(part.location - 1) || goesOn(part.end())))
          text.attribute(diffHunkAttribute(), part.location, &whole, TextRange{0, text.length()});
        found.push_back({delta, hunk, value.object(), whole});
      });
  const std::optional<TextRange> inSight = m_inSight ? std::optional(m_inSight()) : std::nullopt;
  for (const Found& each : found) {
    if (inSight && !each.range.intersection(*inSight)) {
      defer(each.range);
      continue;
    }
    requestHighlight(*each.delta, *each.hunk, each.value, each.range);
  }
}

void DiffTextHighlighter::requestHighlight(const Delta& delta, const HunkWithMiniRanges& hunk,
                                           const void* value, TextRange range) {
  if (range.length > kMaximumHunkLength) return;
  const std::optional<QString> hunkText = m_storage->attributedString().substring(range);
  if (!hunkText) return;
  const Hunk& lines = hunk.hunk;
  const Place place{delta.deltaKey(), lines.oldStart, lines.oldLines, lines.newStart, lines.newLines};
  const std::uint64_t serial = ++m_nextSerial;
  QPointer<DiffTextHighlighter> self(this);
  // Answers come on the client's threads; the text is touched only on the
  // main thread, and only while the highlighter lives.
  auto handler = [self, place, serial](const HighlightReply& reply) {
    platform::DispatchQueue::main().async([self, place, serial, tokens = reply.runs()] {
      if (self) self->applyHighlight(place, serial, tokens);
    });
  };
  const QString filename = delta.displayPath().section(QLatin1Char('/'), -1);
  // A request already out for this place is replaced, which cancels it.
  m_requests[place] =
      Outstanding{m_transport.requestTokens(*hunkText, filename, std::move(handler)), serial, range, value};
}

void DiffTextHighlighter::applyHighlight(const Place& place, std::uint64_t serial,
                                         const std::vector<TokenAndRange>& tokens) {
  const auto found = m_requests.find(place);
  // An answer to a request since replaced or dropped.
  if (found == m_requests.end() || found->second.serial != serial) return;
  const TextRange range = found->second.range;
  const void* hunk = found->second.hunk;
  m_requests.erase(found);
  if (!m_storage || range.end() > m_storage->length()) return;
  // The place followed every edit; the run there must still be the hunk's.
  const platform::AttributedString& text = m_storage->attributedString();
  const bool startsThere =
      range.location == 0 || text.attribute(diffHunkAttribute(), range.location - 1).object() != hunk;
  if (text.attribute(diffHunkAttribute(), range.location).object() != hunk || !startsThere) return;
  applyTokens(*m_storage, tokens, range.location, m_themes);
  Q_EMIT tokensApplied(range);
}

}  // namespace vantry
