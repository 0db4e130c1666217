#pragma once

#include <QString>

#include <compare>

namespace platform {

// The name of an attribute of an attributed string. Keys are interned: two
// keys made from the same name are the same key, and comparing keys compares
// small integers. Making a key is safe from any thread; keep frequently used
// keys in a function-local static.
class AttributeKey {
 public:
  explicit AttributeKey(const QString& name);

  QString name() const;

  // The key under which a paragraph's `ParagraphStyle` is stored.
  static AttributeKey paragraphStyle();

  // The order is that of first use, not of names; it only serves sorting.
  friend auto operator<=>(AttributeKey, AttributeKey) = default;

 private:
  int m_id;
};

}  // namespace platform
