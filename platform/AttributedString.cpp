#include "platform/AttributedString.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace platform {

namespace {

// The least room a text gap is opened with, in UTF-16 units; larger texts get
// an eighth of their length so that growing the gap stays amortised.
constexpr qsizetype kMinimumTextGap = 64;
constexpr size_t kMinimumRunCapacity = 8;
// How many runs ahead a walk over runs fetches their maps: a text's maps lie
// apart from its runs, often made on another thread, and one read after the
// other each waits for memory.
constexpr qsizetype kPrefetchRuns = 12;

// A stored value (null when absent) compared as AttributeValue::isEqual
// compares, without taking a share of it.
bool equalValues(const AttributeValue* stored, const AttributeValue& value) {
  return stored ? stored->isEqual(value) : value.isNull();
}

const void* identityOf(const AttributeValue& value) { return value.object(); }
const void* identityOf(const Attributes& attributes) { return attributes.identity(); }

}  // namespace

// Runs that held one map before a change hold one map after it, instead of
// a copy each: a text of many runs (syntax colour) then keeps one map per
// distinct change, however often it is changed.
class AttributedString::ChangeMemo {
 public:
  // The change of `attributes` by the value of identity `value`: made by
  // `make` the first time, the same map every later time. The memo holds
  // the attributes it was asked about, so that no other map takes their
  // identity while it lives.
  template <class Make>
  Attributes changed(const Attributes& attributes, const void* value, Make make) {
    const Key key{attributes.identity(), value};
    if (m_last && m_last->first == key) return m_last->second.second;
    auto found = m_changes.find(key);
    if (found == m_changes.end()) found = m_changes.emplace(key, std::pair(attributes, make())).first;
    m_last = &*found;
    return found->second.second;
  }

 private:
  using Key = std::pair<const void*, const void*>;
  struct KeyHash {
    size_t operator()(const Key& key) const {
      return std::hash<const void*>()(key.first) * 31 + std::hash<const void*>()(key.second);
    }
  };
  using Change = std::pair<Attributes, Attributes>;  // asked about, changed
  std::unordered_map<Key, Change, KeyHash> m_changes;
  const std::pair<const Key, Change>* m_last = nullptr;
};

AttributedString::AttributedString(const QString& text, const Attributes& attributes)
    : m_text(text), m_length(text.size()) {
  checkLength(m_length);
  if (m_length > 0) {
    m_runs.push_back(0, m_sets.hold(attributes));
    m_gapBegin = m_gapEnd = 1;
  }
}

AttributedString::AttributedString(const QString& text,
                                   const std::vector<std::pair<qsizetype, Attributes>>& runs)
    : m_text(text), m_length(text.size()) {
  checkLength(m_length);
  if (m_length == 0) return;
  if (runs.empty() || runs.front().first != 0) throw std::out_of_range("runs must start at the text's start");
  m_runs = AttributedStringRuns(0, nullptr, m_length);
  m_runs.reserve(runs.size());
  qsizetype previous = -1;
  for (const auto& [start, attributes] : runs) {
    if (start >= m_length || start <= previous)
      throw std::out_of_range("run starts must rise within the text");
    previous = start;
    if (!m_runs.empty() && m_sets.attributes(m_runs.set(m_runs.size() - 1)).isSameAs(attributes)) continue;
    m_runs.push_back(start, m_sets.hold(attributes));
  }
  m_gapBegin = m_gapEnd = qsizetype(m_runs.size());
}

AttributedString::AttributedString(const AttributedString& other)
    : m_text(other.string()), m_length(other.m_length), m_sets(other.m_sets) {
  // The copy's runs hold the same sets, as many times.
  const qsizetype count = other.runCount();
  m_runs = AttributedStringRuns(size_t(count), &other.m_runs);
  for (qsizetype index = 0; index < count; ++index)
    m_runs.put(size_t(index), other.runStart(index), other.runSet(index));
  m_gapBegin = m_gapEnd = count;
}

AttributedString::~AttributedString() = default;

AttributedString& AttributedString::operator=(const AttributedString& other) {
  if (this != &other) *this = AttributedString(other);
  return *this;
}

AttributedString::AttributedString(AttributedString&& other) noexcept
    : m_text(std::move(other.m_text)),
      m_textGapBegin(std::exchange(other.m_textGapBegin, 0)),
      m_textGapSize(std::exchange(other.m_textGapSize, 0)),
      m_length(std::exchange(other.m_length, 0)),
      m_runs(std::move(other.m_runs)),
      m_gapBegin(std::exchange(other.m_gapBegin, 0)),
      m_gapEnd(std::exchange(other.m_gapEnd, 0)),
      m_sets(std::move(other.m_sets)) {
  other.m_text.clear();
  other.m_runs.clear();
}

AttributedString& AttributedString::operator=(AttributedString&& other) noexcept {
  if (this == &other) return *this;
  m_text = std::move(other.m_text);
  m_textGapBegin = std::exchange(other.m_textGapBegin, 0);
  m_textGapSize = std::exchange(other.m_textGapSize, 0);
  m_length = std::exchange(other.m_length, 0);
  m_runs = std::move(other.m_runs);
  m_gapBegin = std::exchange(other.m_gapBegin, 0);
  m_gapEnd = std::exchange(other.m_gapEnd, 0);
  m_sets = std::move(other.m_sets);
  other.m_text.clear();
  other.m_runs.clear();
  return *this;
}

QString AttributedString::string() const {
  if (m_textGapSize == 0) return m_text;
  QString text(m_length, Qt::Uninitialized);
  copyText(0, m_length, text.data());
  return text;
}

std::optional<QString> AttributedString::substring(TextRange range) const {
  if (range.location < 0 || range.length < 0 || range.location > m_length ||
      range.length > m_length - range.location) {
    return std::nullopt;
  }
  const auto splitsPair = [this](qsizetype boundary) {
    return boundary > 0 && boundary < m_length && character(boundary - 1).isHighSurrogate() &&
           character(boundary).isLowSurrogate();
  };
  if (splitsPair(range.location) || splitsPair(range.end())) return std::nullopt;
  if (range.location == 0 && range.length == m_length) return string();
  QString text(range.length, Qt::Uninitialized);
  copyText(range.location, range.length, text.data());
  return text;
}

AttributeValue AttributedString::attribute(AttributeKey key, qsizetype index,
                                           TextRange* effectiveRange) const {
  if (index < 0 || index >= m_length) {
    if (effectiveRange) *effectiveRange = TextRange{std::clamp<qsizetype>(index, 0, m_length), 0};
    return {};
  }
  const qsizetype found = findRun(index);
  if (effectiveRange) *effectiveRange = TextRange{runStart(found), runEnd(found) - runStart(found)};
  return runAttributes(found).value(key);
}

AttributeValue AttributedString::attribute(AttributeKey key, qsizetype index,
                                           TextRange* longestEffectiveRange, TextRange rangeLimit) const {
  const qsizetype limitStart = std::clamp<qsizetype>(rangeLimit.location, 0, m_length);
  const qsizetype limitEnd = std::clamp<qsizetype>(rangeLimit.end(), limitStart, m_length);
  const TextRange emptyAtIndex{std::clamp(index, limitStart, limitEnd), 0};
  if (index < 0 || index >= m_length) {
    if (longestEffectiveRange) *longestEffectiveRange = emptyAtIndex;
    return {};
  }
  const qsizetype found = findRun(index);
  AttributeValue value = runAttributes(found).value(key);
  if (!longestEffectiveRange) return value;

  qsizetype first = found;
  std::size_t slot = 0;
  while (first > 0 && runStart(first) > limitStart &&
         equalValues(runAttributes(first - 1).find(key, slot), value))
    --first;
  const qsizetype last = lastEqualRun(key, found, limitEnd);

  const qsizetype start = std::max(runStart(first), limitStart);
  const qsizetype stop = std::min(runEnd(last), limitEnd);
  *longestEffectiveRange = stop > start ? TextRange{start, stop - start} : emptyAtIndex;
  return value;
}

Attributes AttributedString::attributes(qsizetype index, TextRange* effectiveRange) const {
  if (index < 0 || index >= m_length) {
    if (effectiveRange) *effectiveRange = TextRange{std::clamp<qsizetype>(index, 0, m_length), 0};
    return {};
  }
  const qsizetype found = findRun(index);
  if (effectiveRange) *effectiveRange = TextRange{runStart(found), runEnd(found) - runStart(found)};
  return runAttributes(found);
}

void AttributedString::addAttribute(AttributeKey key, const AttributeValue& value, TextRange range) {
  changeAttributes(range, [&](const Attributes& attributes) {
    Attributes changed = attributes;
    changed.set(key, value);
    return changed;
  });
}

void AttributedString::addAttribute(AttributeKey key,
                                    const std::vector<std::pair<TextRange, AttributeValue>>& values) {
  changeRanges(values, [key](const Attributes& attributes, const AttributeValue& value) {
    Attributes changed = attributes;
    changed.set(key, value);
    return changed;
  });
}

void AttributedString::addAttributes(const std::vector<std::pair<TextRange, Attributes>>& values) {
  changeRanges(values, [](const Attributes& attributes, const Attributes& added) {
    Attributes changed = attributes;
    changed.merge(added);
    return changed;
  });
}

template <class Value, class Change>
void AttributedString::changeRanges(const std::vector<std::pair<TextRange, Value>>& values, Change change) {
  qsizetype previousEnd = 0;
  for (const auto& [range, value] : values) {
    checkRange(range);
    if (range.location < previousEnd) throw std::out_of_range("ranges out of order");
    previousEnd = range.end();
  }
  const auto isEmpty = [](const auto& value) { return value.first.isEmpty(); };
  const auto firstRange = std::find_if_not(values.begin(), values.end(), isEmpty);
  if (firstRange == values.end()) return;
  const auto lastRange = std::find_if_not(values.rbegin(), values.rend(), isEmpty);
  // Only the runs the ranges reach are cut and put back, so that styling
  // one stretch of a long text costs that stretch's runs, not the text's.
  const qsizetype firstRun = findRun(firstRange->first.location);
  const qsizetype lastRun = findRun(lastRange->first.end() - 1);
  const qsizetype windowEnd = runEnd(lastRun);
  // Each range adds at most a run boundary at either end; a start that is
  // the previous range's end, or already a run's start, adds none.
  qsizetype added = 0;
  qsizetype boundary = runStart(firstRun);
  for (auto value = firstRange; value != lastRange.base(); ++value) {
    if (value->first.isEmpty()) continue;
    added += value->first.location == boundary ? 1 : 2;
    boundary = value->first.end();
  }
  // The pieces are written in place: the runs from firstRun on go behind
  // the gap and are read from there while the pieces fill the gap from its
  // start. Room for the added runs keeps the writing behind the reading, so
  // no second list of the pieces is needed.
  moveRunGap(firstRun);
  makeRunRoom(added);
  size_t read = size_t(m_gapEnd);
  const size_t readEnd = read + size_t(lastRun + 1 - firstRun);
  size_t written = size_t(firstRun);

  using Piece = std::pair<TextRange, Value>;
  // A changed piece joins the run before it when they hold the very same
  // values, and so does the piece after a range, as changing the ranges one
  // by one joins them.
  bool afterChange = false;
  ChangeMemo memo;
  const auto add = [&](qsizetype start, std::uint32_t set, const Piece* value) {
    const bool changed = value != nullptr;
    std::uint32_t piece = set;
    if (changed) {
      const Attributes& attributes = m_sets.attributes(set);
      piece = m_sets.hold(memo.changed(attributes, identityOf(value->second),
                                       [&] { return change(attributes, value->second); }));
    } else {
      m_sets.hold(set);
    }
    const bool joins = (changed || afterChange) && written > 0 && m_sets.same(m_runs.set(written - 1), piece);
    if (joins) {
      m_sets.drop(piece);
    } else {
      m_runs.put(written++, start, piece);
    }
    afterChange = changed;
  };
  // The pieces the ranges' ends cut the runs into, each with the range
  // over it (none outside the ranges).
  auto value = firstRange;
  while (read < readEnd) {
    // Taken out first: the last piece of a run may go into its own slot.
    const qsizetype runStartAt = qsizetype(m_runs.start(read)) + m_length;
    const std::uint32_t set = m_runs.set(read);
    ++read;
    const qsizetype end = read < readEnd ? qsizetype(m_runs.start(read)) + m_length : windowEnd;
    for (qsizetype start = runStartAt; start < end;) {
      while (value != values.end() && (value->first.isEmpty() || value->first.end() <= start)) ++value;
      if (value == values.end() || value->first.location >= end) {
        add(start, set, static_cast<const Piece*>(nullptr));
        break;
      }
      if (value->first.location > start) {
        add(start, set, static_cast<const Piece*>(nullptr));
        start = value->first.location;
        continue;
      }
      add(start, set, &*value);
      start = std::min(end, value->first.end());
    }
    // Given back after its pieces took theirs, so that a set they keep is
    // not freed and made again.
    m_sets.drop(set);
  }
  m_gapBegin = qsizetype(written);
  m_gapEnd = qsizetype(readEnd);
  // The run after the last range joins the piece before it as well.
  if (afterChange && m_gapEnd < qsizetype(m_runs.size()) &&
      m_sets.same(m_runs.set(size_t(m_gapEnd)), m_runs.set(written - 1))) {
    m_sets.drop(m_runs.set(size_t(m_gapEnd)));
    ++m_gapEnd;
  }
}

void AttributedString::reserveRuns(qsizetype count) { makeRunRoom(count); }

void AttributedString::setAttributes(const Attributes& attributes, TextRange range) {
  changeAttributes(range, [&](const Attributes&) { return attributes; });
}

void AttributedString::removeAttribute(AttributeKey key, TextRange range) {
  changeAttributes(range, [&](const Attributes& attributes) {
    if (!attributes.contains(key)) return attributes;
    Attributes changed = attributes;
    changed.remove(key);
    return changed;
  });
}

template <class Change>
void AttributedString::changeAttributes(TextRange range, Change change) {
  checkRange(range);
  if (range.isEmpty()) return;
  const qsizetype first = splitRuns(range.location);
  const qsizetype last = splitRuns(range.end());
  // With the gap after the changed runs they and the run before them are
  // contiguous and hold their plain starts, so merging them is a compaction.
  moveRunGap(last);
  ChangeMemo memo;
  qsizetype kept = first;
  for (qsizetype index = first; index < last; ++index) {
    const Run current{m_runs.start(size_t(index)), m_runs.set(size_t(index))};
    const Attributes& held = m_sets.attributes(current.set);
    // A map no other run or copy holds cannot lose a share, so it goes
    // without the memo: the change of a freshly built text (a map a line)
    // then costs no look-up and keeps no old map alive.
    const bool shared = m_sets.uses(current.set) > 1 || held.isShared();
    const std::uint32_t changed =
        m_sets.hold(shared ? memo.changed(held, nullptr, [&] { return change(held); }) : change(held));
    m_sets.drop(current.set);
    if (kept > 0 && m_sets.same(m_runs.set(size_t(kept - 1)), changed)) {
      m_sets.drop(changed);
      continue;
    }
    m_runs.put(size_t(kept), current.start, changed);
    ++kept;
  }
  m_gapBegin = kept;
  joinRuns(kept);
}

void AttributedString::replaceCharacters(TextRange range, const QString& text) {
  checkRange(range);
  Attributes inherited;
  if (m_length > 0) {
    const qsizetype from = range.length > 0 ? range.location : std::max<qsizetype>(range.location - 1, 0);
    inherited = runAttributes(findRun(from));
  }
  replaceCharacters(range, AttributedString(text, inherited));
}

void AttributedString::replaceCharacters(TextRange range, const AttributedString& text) {
  checkRange(range);
  checkLength(m_length - range.length + text.m_length);
  if (&text == this) {
    const AttributedString copy(text);
    replaceCharacters(range, copy);
    return;
  }
  const qsizetype first = splitRuns(range.location);
  const qsizetype last = splitRuns(range.end());
  // The runs of the replaced characters go; the runs after them sit behind
  // the gap, where the change of length leaves them valid.
  moveRunGap(last);
  for (qsizetype index = first; index < last; ++index) m_sets.drop(m_runs.set(size_t(index)));
  m_gapBegin = first;

  const QString source = text.string();
  replaceText(range, source.constData(), source.size());

  const qsizetype inserted = text.runCount();
  makeRunRoom(inserted);
  for (qsizetype index = 0; index < inserted; ++index) {
    if (index + kPrefetchRuns < inserted) text.runAttributes(index + kPrefetchRuns).prefetch(true);
    insertRun(range.location + text.runStart(index), m_sets.hold(text.runAttributes(index)));
  }
  joinRuns(first + inserted);
  joinRuns(first);
}

void AttributedString::replaceCharacters(
    const std::vector<std::pair<TextRange, const AttributedString*>>& replacements) {
  qsizetype newLength = m_length;
  qsizetype previousEnd = 0;
  // Whether every stretch between the ranges moves towards the end, if at
  // all: the text can then grow where it is, last stretch first.
  bool growsInPlace = m_textGapSize == 0;
  for (const auto& [range, text] : replacements) {
    checkRange(range);
    if (range.location < previousEnd) throw std::out_of_range("replaced ranges out of order");
    previousEnd = range.end();
    newLength += text->m_length - range.length;
    growsInPlace = growsInPlace && newLength >= m_length;
  }
  checkLength(newLength);

  // The runs: those of the kept stretches, cut to them, and those of the
  // texts, joined only where a replacement meets what is around it, as the
  // replacements one by one join them.
  // Each new run takes a use of its set before the old runs give theirs
  // back, so that the sets they share stay.
  AttributedStringRuns runs(0, &m_runs, newLength);
  runs.reserve(size_t(runCount()));
  const auto push = [this, &runs](qsizetype start, std::uint32_t set, bool atEdge) {
    if (atEdge && !runs.empty() && m_sets.same(runs.set(runs.size() - 1), set)) {
      m_sets.drop(set);
      return;
    }
    runs.push_back(start, set);
  };
  qsizetype shift = 0;  // where the kept text now starts, less where it started
  const auto keep = [&](qsizetype from, qsizetype to) {
    if (from >= to) return;
    bool atEdge = true;
    for (qsizetype index = findRun(from); index < runCount() && runStart(index) < to; ++index) {
      push(std::max(runStart(index), from) + shift, m_sets.hold(runSet(index)), atEdge);
      atEdge = false;
    }
  };
  qsizetype kept = 0;
  for (const auto& [range, text] : replacements) {
    keep(kept, range.location);
    const qsizetype location = range.location + shift;
    for (qsizetype index = 0; index < text->runCount(); ++index)
      push(location + text->runStart(index), m_sets.hold(text->runAttributes(index)), index == 0);
    shift += text->m_length - range.length;
    kept = range.end();
  }
  keep(kept, m_length);
  for (qsizetype index = 0; index < runCount(); ++index) m_sets.drop(runSet(index));

  // The text.
  if (growsInPlace) {
    const qsizetype oldLength = m_length;
    m_text.resize(newLength);
    QChar* units = m_text.data();
    qsizetype sourceEnd = oldLength;
    qsizetype destinationEnd = newLength;
    for (auto entry = replacements.rbegin(); entry != replacements.rend(); ++entry) {
      const auto& [range, text] = *entry;
      const qsizetype after = sourceEnd - range.end();
      std::memmove(static_cast<void*>(units + destinationEnd - after), units + range.end(),
                   size_t(after) * sizeof(QChar));
      destinationEnd -= after + text->m_length;
      text->copyText(0, text->m_length, units + destinationEnd);
      sourceEnd = range.location;
    }
  } else {
    QString grown(newLength, Qt::Uninitialized);
    QChar* units = grown.data();
    qsizetype from = 0;
    for (const auto& [range, text] : replacements) {
      copyText(from, range.location - from, units);
      units += range.location - from;
      text->copyText(0, text->m_length, units);
      units += text->m_length;
      from = range.end();
    }
    copyText(from, m_length - from, units);
    m_text = std::move(grown);
    m_textGapBegin = 0;
    m_textGapSize = 0;
  }
  m_length = newLength;
  m_runs = std::move(runs);
  m_gapBegin = m_gapEnd = qsizetype(m_runs.size());
}

void AttributedString::append(const AttributedString& text) {
  replaceCharacters(TextRange{m_length, 0}, text);
}

void AttributedString::reserve(qsizetype length) {
  if (m_textGapSize == 0) m_text.reserve(length);
}

AttributedString::Room::Room(qsizetype length, qsizetype runs)
    : m_text(std::max<qsizetype>(length, 0), QChar()),
      m_runs(size_t(std::max<qsizetype>(runs, 0)), nullptr, std::max<qsizetype>(length, 0),
             std::uint32_t(std::clamp<qsizetype>(runs, 0, INT32_MAX))) {
  // Fields as wide as the text's starts and its sets will need, so that
  // filling them does not widen them into memory not yet mapped.
  m_runs.touch();
  m_sets.reserve(m_runs.size());
}

void AttributedString::reserve(Room&& room) {
  if (m_textGapSize == 0 && room.m_text.size() > m_text.capacity()) {
    std::copy(m_text.constData(), m_text.constData() + m_length, room.m_text.data());
    room.m_text.truncate(m_length);
    m_text = std::move(room.m_text);
  }
  if (room.m_runs.size() > m_runs.size()) {
    // The runs before the gap go to the front and those after it to the
    // back, as growing the gap leaves them.
    AttributedStringRuns& grown = room.m_runs;
    const size_t after = m_runs.size() - size_t(m_gapEnd);
    m_runs.copyTo(0, size_t(m_gapBegin), grown, 0);
    m_runs.copyTo(size_t(m_gapEnd), after, grown, grown.size() - after);
    m_gapEnd = qsizetype(grown.size() - after);
    m_runs = std::move(grown);
  }
  m_sets.adoptMemory(std::move(room.m_sets));
  room = Room();
}

void AttributedString::insert(const AttributedString& text, qsizetype index) {
  replaceCharacters(TextRange{index, 0}, text);
}

void AttributedString::squeeze() {
  if (m_textGapSize == 0) return;
  moveTextGap(m_length);
  m_text.truncate(m_length);
  m_textGapSize = 0;
}

void AttributedString::deleteCharacters(TextRange range) { replaceCharacters(range, AttributedString()); }

AttributedString AttributedString::attributedSubstring(TextRange range) const {
  checkRange(range);
  AttributedString result;
  if (range.isEmpty()) return result;
  result.m_length = range.length;
  if (range.location == 0 && range.length == m_length) {
    result.m_text = string();
  } else {
    result.m_text = QString(range.length, Qt::Uninitialized);
    copyText(range.location, range.length, result.m_text.data());
  }
  for (qsizetype index = findRun(range.location); index < runCount() && runStart(index) < range.end();
       ++index) {
    result.m_runs.push_back(std::max(runStart(index), range.location) - range.location,
                            result.m_sets.hold(runAttributes(index)));
  }
  result.m_gapBegin = result.m_gapEnd = qsizetype(result.m_runs.size());
  return result;
}

bool operator==(const AttributedString& left, const AttributedString& right) {
  if (left.m_length != right.m_length) return false;
  if (left.string() != right.string()) return false;
  qsizetype leftRun = 0;
  qsizetype rightRun = 0;
  for (qsizetype position = 0; position < left.m_length;) {
    if (!left.runAttributes(leftRun).isEqual(right.runAttributes(rightRun))) return false;
    const qsizetype leftEnd = left.runEnd(leftRun);
    const qsizetype rightEnd = right.runEnd(rightRun);
    position = std::min(leftEnd, rightEnd);
    if (leftEnd == position) ++leftRun;
    if (rightEnd == position) ++rightRun;
  }
  return true;
}

void AttributedString::checkRange(TextRange range) const {
  if (range.location < 0 || range.length < 0 || range.location > m_length ||
      range.length > m_length - range.location) {
    throw std::out_of_range("range outside the attributed string");
  }
}

qsizetype AttributedString::lastEqualRun(AttributeKey key, qsizetype index, qsizetype limitEnd) const {
  std::size_t slot = 0;
  const AttributeValue* value = runAttributes(index).find(key, slot);
  const AttributeValue none;
  const AttributeValue& wanted = value ? *value : none;
  qsizetype last = index;
  const qsizetype count = runCount();
  while (last + 1 < count && runEnd(last) < limitEnd) {
    if (last + kPrefetchRuns < count) runAttributes(last + kPrefetchRuns).prefetch();
    if (!equalValues(runAttributes(last + 1).find(key, slot), wanted)) break;
    ++last;
  }
  return last;
}

qsizetype AttributedString::lastEqualRun(AttributeKey firstKey, AttributeKey secondKey, qsizetype index,
                                         qsizetype limitEnd) const {
  std::size_t firstSlot = 0;
  std::size_t secondSlot = 0;
  const Attributes& at = runAttributes(index);
  const AttributeValue* first = at.find(firstKey, firstSlot);
  const AttributeValue* second = at.find(secondKey, secondSlot);
  const AttributeValue none;
  const AttributeValue& firstWanted = first ? *first : none;
  const AttributeValue& secondWanted = second ? *second : none;
  qsizetype last = index;
  const qsizetype count = runCount();
  while (last + 1 < count && runEnd(last) < limitEnd) {
    if (last + kPrefetchRuns < count) runAttributes(last + kPrefetchRuns).prefetch();
    const Attributes& next = runAttributes(last + 1);
    if (!equalValues(next.find(firstKey, firstSlot), firstWanted) ||
        !equalValues(next.find(secondKey, secondSlot), secondWanted))
      break;
    ++last;
  }
  return last;
}

qsizetype AttributedString::findRun(qsizetype index) const {
  if (m_gapBegin < runCount() && index >= runStart(m_gapBegin)) {
    const size_t found = m_runs.upperBound(size_t(m_gapEnd), m_runs.size(), index - m_length);
    return m_gapBegin + qsizetype(found) - m_gapEnd - 1;
  }
  return qsizetype(m_runs.upperBound(0, size_t(m_gapBegin), index)) - 1;
}

void AttributedString::moveRunGap(qsizetype index) {
  const qsizetype gap = gapSize();
  if (index < m_gapBegin) {
    for (qsizetype from = m_gapBegin - 1; from >= index; --from) {
      m_runs.put(size_t(from + gap), qsizetype(m_runs.start(size_t(from))) - m_length,
                 m_runs.set(size_t(from)));
    }
  } else {
    for (qsizetype to = m_gapBegin; to < index; ++to) {
      m_runs.put(size_t(to), qsizetype(m_runs.start(size_t(to + gap))) + m_length,
                 m_runs.set(size_t(to + gap)));
    }
  }
  m_gapBegin = index;
  m_gapEnd = index + gap;
}

void AttributedString::makeRunRoom(qsizetype count) {
  if (gapSize() >= count) return;
  // Growing by half rather than doubling: while the runs move, the old and
  // the new array are both alive, and a text of syntax colour has millions.
  const size_t used = size_t(runCount());
  const size_t capacity =
      std::max({kMinimumRunCapacity, used + size_t(count), m_runs.size() + m_runs.size() / 2});
  const size_t after = m_runs.size() - size_t(m_gapEnd);
  // The room beyond what is written stays unmapped (AttributedStringRuns).
  AttributedStringRuns grown(capacity, &m_runs);
  m_runs.copyTo(0, size_t(m_gapBegin), grown, 0);
  m_runs.copyTo(size_t(m_gapEnd), after, grown, capacity - after);
  m_gapEnd = qsizetype(capacity - after);
  m_runs = std::move(grown);
}

void AttributedString::insertRun(qsizetype start, std::uint32_t set) {
  makeRunRoom(1);
  m_runs.put(size_t(m_gapBegin), start, set);
  ++m_gapBegin;
}

qsizetype AttributedString::splitRuns(qsizetype position) {
  if (position >= m_length) return runCount();
  if (position <= 0) return 0;
  const qsizetype found = findRun(position);
  if (runStart(found) == position) return found;
  moveRunGap(found + 1);
  insertRun(position, m_sets.hold(runSet(found)));
  return found + 1;
}

void AttributedString::joinRuns(qsizetype index) {
  if (index <= 0 || index >= runCount()) return;
  if (!m_sets.same(run(index - 1).set, run(index).set)) return;
  if (index == m_gapBegin) {
    m_sets.drop(m_runs.set(size_t(m_gapEnd)));
    ++m_gapEnd;
    return;
  }
  moveRunGap(index + 1);
  --m_gapBegin;
  m_sets.drop(m_runs.set(size_t(m_gapBegin)));
}

void AttributedString::checkLength(qsizetype length) {
  if (length > kMaximumLength) throw std::length_error("attributed string too long");
}

QChar AttributedString::character(qsizetype index) const {
  return m_text.at(index < m_textGapBegin || m_textGapSize == 0 ? index : index + m_textGapSize);
}

std::pair<QStringView, QStringView> AttributedString::textPieces(TextRange range) const {
  checkRange(range);
  const QChar* text = m_text.constData();
  if (m_textGapSize == 0) return {QStringView(text + range.location, range.length), QStringView()};
  const qsizetype before = std::clamp<qsizetype>(m_textGapBegin - range.location, 0, range.length);
  const qsizetype rest = range.location + before + m_textGapSize;
  return {QStringView(text + range.location, before), QStringView(text + rest, range.length - before)};
}

void AttributedString::copyText(qsizetype from, qsizetype count, QChar* to) const {
  const QChar* text = m_text.constData();
  if (m_textGapSize == 0) {
    std::copy(text + from, text + from + count, to);
    return;
  }
  const qsizetype before = std::clamp<qsizetype>(m_textGapBegin - from, 0, count);
  std::copy(text + from, text + from + before, to);
  const qsizetype rest = from + before + m_textGapSize;
  std::copy(text + rest, text + rest + (count - before), to + before);
}

void AttributedString::moveTextGap(qsizetype position) {
  if (m_textGapSize == 0) {
    m_textGapBegin = position;
    return;
  }
  QChar* text = m_text.data();
  if (position < m_textGapBegin) {
    std::memmove(static_cast<void*>(text + position + m_textGapSize), text + position,
                 size_t(m_textGapBegin - position) * sizeof(QChar));
  } else if (position > m_textGapBegin) {
    std::memmove(static_cast<void*>(text + m_textGapBegin), text + m_textGapBegin + m_textGapSize,
                 size_t(position - m_textGapBegin) * sizeof(QChar));
  }
  m_textGapBegin = position;
}

void AttributedString::replaceText(TextRange range, const QChar* text, qsizetype count) {
  const qsizetype newLength = m_length - range.length + count;
  if (range.end() == m_length) {
    // An edit at the end closes the gap, so that appending and string() stay cheap.
    if (m_textGapSize > 0) {
      moveTextGap(m_length);
      m_text.truncate(m_length);
      m_textGapSize = 0;
    }
    m_text.truncate(range.location);
    m_text.append(text, count);
    m_length = newLength;
    return;
  }
  // The gap moves to the range and takes in its characters; the new ones are
  // written into the gap.
  moveTextGap(range.location);
  m_textGapSize += range.length;
  if (m_textGapSize < count) {
    const qsizetype content = m_length - range.length;
    const qsizetype gap = count + std::max(kMinimumTextGap, content / 8);
    QString grown(content + gap, Qt::Uninitialized);
    const QChar* old = m_text.constData();
    std::copy(old, old + m_textGapBegin, grown.data());
    std::copy(old + m_textGapBegin + m_textGapSize, old + m_text.size(), grown.data() + m_textGapBegin + gap);
    m_text = std::move(grown);
    m_textGapSize = gap;
  }
  std::copy(text, text + count, m_text.data() + m_textGapBegin);
  m_textGapBegin += count;
  m_textGapSize -= count;
  m_length = newLength;
}

}  // namespace platform
