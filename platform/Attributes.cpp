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
  const auto found = findKey(*m_entries, key);
  if (found == m_entries->end() || found->key != key) return nullptr;
  return &found->value;
}

void Attributes::set(AttributeKey key, AttributeValue value) {
  if (value.isNull()) {
    remove(key);
    return;
  }
  auto entries =
      m_entries ? std::make_shared<std::vector<Entry>>(*m_entries) : std::make_shared<std::vector<Entry>>();
  const auto found = findKey(*entries, key);
  if (found != entries->end() && found->key == key) {
    found->value = std::move(value);
  } else {
    entries->insert(found, Entry{key, std::move(value)});
  }
  m_entries = std::move(entries);
}

void Attributes::merge(const Attributes& other) {
  if (other.isEmpty()) return;
  if (isEmpty()) {
    m_entries = other.m_entries;
    return;
  }
  // Both are sorted by key: one merge of the two lists.
  auto entries = std::make_shared<std::vector<Entry>>();
  entries->reserve(m_entries->size() + other.m_entries->size());
  auto mine = m_entries->begin();
  for (const Entry& entry : *other.m_entries) {
    while (mine != m_entries->end() && mine->key < entry.key) entries->push_back(*mine++);
    if (mine != m_entries->end() && mine->key == entry.key) ++mine;
    entries->push_back(entry);
  }
  entries->insert(entries->end(), mine, m_entries->end());
  m_entries = std::move(entries);
}

void Attributes::remove(AttributeKey key) {
  if (!m_entries) return;
  const auto found = findKey(*m_entries, key);
  if (found == m_entries->end() || found->key != key) return;
  if (m_entries->size() == 1) {
    m_entries.reset();
    return;
  }
  auto entries = std::make_shared<std::vector<Entry>>(*m_entries);
  entries->erase(entries->begin() + (found - m_entries->begin()));
  m_entries = std::move(entries);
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
