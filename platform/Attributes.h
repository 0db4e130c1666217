#pragma once

#include "platform/AttributeKey.h"
#include "platform/AttributeValue.h"

#include <QtGlobal>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

// The attributes of one run of an attributed string: at most one value per
// key. Copies share their entries until one of them changes, so that the
// runs of a text hold one copy of a map that many of them use.
class Attributes {
 public:
  struct Entry {
    AttributeKey key;
    AttributeValue value;
  };

  Attributes() = default;
  Attributes(std::initializer_list<std::pair<AttributeKey, AttributeValue>> entries);

  bool isEmpty() const { return !m_entries || m_entries->empty(); }
  qsizetype size() const { return m_entries ? qsizetype(m_entries->size()) : 0; }

  // The value under `key`; a null value when there is none.
  AttributeValue value(AttributeKey key) const;
  // The stored value under `key`, valid while these attributes live; null
  // when there is none. Reading through it shares no ownership.
  const AttributeValue* find(AttributeKey key) const;
  bool contains(AttributeKey key) const { return !value(key).isNull(); }

  // Stores `value` under `key`; a null value removes the key.
  void set(AttributeKey key, AttributeValue value);
  // Stores every entry of `other` as set() would, in one copy of the map.
  void merge(const Attributes& other);
  void remove(AttributeKey key);

  // The entries in key order.
  const Entry* begin() const { return m_entries ? m_entries->data() : nullptr; }
  const Entry* end() const { return m_entries ? m_entries->data() + m_entries->size() : nullptr; }

  // The same keys, each holding the very same object.
  bool isSameAs(const Attributes& other) const;
  // The map these attributes share with their copies; null when empty. Two
  // attributes with one identity are the same; equal ones may have two.
  const void* identity() const { return m_entries.get(); }
  // The same keys, with equal values (`AttributeValue::isEqual`).
  bool isEqual(const Attributes& other) const;

 private:
  std::shared_ptr<const std::vector<Entry>> m_entries;  // sorted by key; null when empty
};

}  // namespace platform
