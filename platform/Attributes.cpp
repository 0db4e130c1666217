#include "platform/Attributes.h"

#include <algorithm>

namespace platform {

namespace {

template <class Entries>
auto findKey(Entries& entries, AttributeKey key) {
  return std::lower_bound(
      entries.begin(), entries.end(), key,
      [](const Attributes::Entry& entry, AttributeKey wanted) { return entry.key < wanted; });
}

template <class Same>
bool sameEntries(const Attributes& left, const Attributes& right, Same same) {
  if (left.size() != right.size()) return false;
  const Attributes::Entry* other = right.begin();
  for (const Attributes::Entry& entry : left) {
    if (entry.key != other->key || !same(entry.value, other->value)) return false;
    ++other;
  }
  return true;
}

}  // namespace

Attributes::Attributes(std::initializer_list<std::pair<AttributeKey, AttributeValue>> entries) {
  for (const auto& [key, value] : entries) set(key, value);
}

AttributeValue Attributes::value(AttributeKey key) const {
  const AttributeValue* found = find(key);
  return found ? *found : AttributeValue();
}

const AttributeValue* Attributes::find(AttributeKey key) const {
  if (!m_entries) return nullptr;
  const std::vector<Entry>& entries = m_entries->entries;
  const auto found = findKey(entries, key);
  if (found == entries.end() || found->key != key) return nullptr;
  return &found->value;
}

void Attributes::adopt(std::vector<Entry> entries) {
  Attributes adopted;
  if (!entries.empty()) {
    adopted.m_entries = new Shared;
    adopted.m_entries->entries = std::move(entries);
  }
  adopted.swap(*this);
}

void Attributes::set(AttributeKey key, AttributeValue value) {
  if (value.isNull()) {
    remove(key);
    return;
  }
  std::vector<Entry> entries;
  entries.reserve(size_t(size()) + 1);
  entries.assign(begin(), end());
  const auto found = findKey(entries, key);
  if (found != entries.end() && found->key == key) {
    found->value = std::move(value);
  } else {
    entries.insert(found, Entry{key, std::move(value)});
  }
  adopt(std::move(entries));
}

void Attributes::merge(const Attributes& other) {
  if (other.isEmpty()) return;
  if (isEmpty()) {
    *this = other;
    return;
  }
  // Both are sorted by key: one merge of the two lists.
  std::vector<Entry> entries;
  entries.reserve(size_t(size() + other.size()));
  const Entry* mine = begin();
  for (const Entry& entry : other) {
    while (mine != end() && mine->key < entry.key) entries.push_back(*mine++);
    if (mine != end() && mine->key == entry.key) ++mine;
    entries.push_back(entry);
  }
  entries.insert(entries.end(), mine, end());
  adopt(std::move(entries));
}

void Attributes::remove(AttributeKey key) {
  if (!find(key)) return;
  std::vector<Entry> entries;
  entries.reserve(size_t(size()) - 1);
  for (const Entry& entry : *this) {
    if (entry.key != key) entries.push_back(entry);
  }
  adopt(std::move(entries));
}

bool Attributes::isSameAs(const Attributes& other) const {
  if (m_entries == other.m_entries) return true;
  return sameEntries(*this, other,
                     [](const AttributeValue& a, const AttributeValue& b) { return a.isSameObject(b); });
}

bool Attributes::isEqual(const Attributes& other) const {
  if (m_entries == other.m_entries) return true;
  return sameEntries(*this, other,
                     [](const AttributeValue& a, const AttributeValue& b) { return a.isEqual(b); });
}

}  // namespace platform
