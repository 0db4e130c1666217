/*
 * Creates, reads, changes, compares, copies and prints message values. Scalars, strings and data
 * sit in the handle, while arrays and dictionaries sit in a node that copies of the handle share.
 * Access to a container's contents goes through Node::get(), which first fills a received or
 * produced container, so even counting its elements materializes it. Readers answer an empty
 * result for an object of another type, whereas changing calls go through mutableNode and end the
 * process. Dictionary entries stay sorted by key, and lookup, insertion and comparison depend on
 * that order.
 */
#include "platform/xpc/Object.h"

#include "platform/xpc/ObjectNode.h"

#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <bit>
#include <variant>

namespace xpc {

namespace {

// Applied to keys on writing and on lookup alike, so both sides agree: the five bytes "ab", NUL,
// "cd" store and find the entry "ab". Bytes without a NUL come back as a shared copy.
QByteArray cutAtNul(const QByteArray& bytes) {
  const qsizetype nul = bytes.indexOf('\0');
  return nul < 0 ? bytes : bytes.left(nul);
}

// The byte readers return references, so the empty answer needs an object that outlives the call.
const QByteArray& emptyBytes() {
  static const QByteArray empty;
  return empty;
}

constexpr std::size_t kInitialEntries = 4;

bool keyLess(const Entry& entry, const QByteArray& key) { return entry.first < key; }

// Binary search, valid only while the entries are sorted. lower_bound gives the first key not less
// than the one sought, hence the equality test: with keys "a" and "c", a search for "b" lands on
// "c" and must answer end.
Dictionary::const_iterator findEntry(const Dictionary& dictionary, const QByteArray& key) {
  const auto it = std::lower_bound(dictionary.begin(), dictionary.end(), key, keyLess);
  return it != dictionary.end() && it->first == key ? it : dictionary.end();
}

}  // namespace

Object Object::createNull() { return Object(); }
// Exactly 1 or 0, because identity and equality compare the scalar itself.
Object Object::createBool(bool value) { return Object(Type::boolean, value ? 1 : 0); }
Object Object::createInt64(std::int64_t value) {
  return Object(Type::int64, static_cast<std::uint64_t>(value));
}
Object Object::createUInt64(std::uint64_t value) { return Object(Type::uint64, value); }
Object Object::createDouble(double value) {
  return Object(Type::doubleValue, std::bit_cast<std::uint64_t>(value));
}

Object Object::createString(const QByteArray& utf8) { return Object(Type::string, cutAtNul(utf8)); }

Object Object::createString(const QString& text) { return createString(text.toUtf8()); }
Object Object::createData(const QByteArray& bytes) { return Object(Type::data, bytes); }
Object Object::createArray() { return Object(Type::array, std::make_shared<Node>(Array())); }
// The node starts with an empty array and keeps the producer; the first reader that goes through
// Node::get() has the elements made.
Object Object::createProducedArray(std::shared_ptr<const ArrayProducer> producer) {
  return Object(Type::array, std::make_shared<Node>(std::move(producer)));
}
Object Object::createDictionary() { return Object(Type::dictionary, std::make_shared<Node>(Dictionary())); }

// The type test must come before the dereference, since objects that are not containers have no
// node. The node returned is the shared one, so a change through it shows in every copy of the
// handle.
Object::Node& Object::mutableNode(Type expected) {
  if (m_type != expected) qFatal("xpc::Object: operation on an object of another type");
  return *m_node;
}

bool Object::boolValue() const { return m_type == Type::boolean && m_scalar != 0; }

// Numeric readers do not convert between kinds: an int64 object holding 5 reads as 0 through
// uint64Value. A caller that must tell a real 0 from a mismatch checks type() first.
std::int64_t Object::int64Value() const {
  return m_type == Type::int64 ? static_cast<std::int64_t>(m_scalar) : 0;
}

std::uint64_t Object::uint64Value() const { return m_type == Type::uint64 ? m_scalar : 0; }

double Object::doubleValue() const {
  return m_type == Type::doubleValue ? std::bit_cast<double>(m_scalar) : 0.0;
}

const QByteArray& Object::stringBytes() const { return m_type == Type::string ? m_bytes : emptyBytes(); }

const QByteArray& Object::dataBytes() const { return m_type == Type::data ? m_bytes : emptyBytes(); }

std::size_t Object::arrayCount() const { return isArray() ? std::get<Array>(m_node->get()).size() : 0; }

std::optional<Object> Object::arrayValue(std::size_t index) const {
  if (!isArray()) return std::nullopt;
  const Array& array = std::get<Array>(m_node->get());
  if (index >= array.size()) return std::nullopt;
  return array[index];
}

// Stores the handle, not a deep copy: a container appended here and changed later shows the change
// in this array too.
void Object::arrayAppend(const Object& value) {
  std::get<Array>(mutableNode(Type::array).get()).push_back(value);
}

// `fn` receives a reference into the vector, so it must not add elements to this array while it
// runs.
void Object::arrayApply(const std::function<bool(std::size_t, const Object&)>& fn) const {
  if (!isArray()) return;
  const Array& array = std::get<Array>(m_node->get());
  for (std::size_t i = 0; i < array.size(); ++i) {
    if (!fn(i, array[i])) return;
  }
}

void Object::arraySetValue(std::size_t index, const Object& value) {
  Array& array = std::get<Array>(mutableNode(Type::array).get());
  // Never grows the array: an index equal to the size is already out of range and ends the
  // process.
  if (index >= array.size()) qFatal("xpc::Object: array index out of range");
  array[index] = value;
}

std::size_t Object::dictionaryCount() const {
  return isDictionary() ? std::get<Dictionary>(m_node->get()).size() : 0;
}

std::optional<Object> Object::dictionaryValue(const QByteArray& key) const {
  if (!isDictionary()) return std::nullopt;
  const Dictionary& dictionary = std::get<Dictionary>(m_node->get());
  const auto it = findEntry(dictionary, cutAtNul(key));
  if (it == dictionary.end()) return std::nullopt;
  return it->second;
}

void Object::dictionarySetValue(const QByteArray& key, const Object& value) {
  Dictionary& dictionary = std::get<Dictionary>(mutableNode(Type::dictionary).get());
  QByteArray cut = cutAtNul(key);
  // Records have a handful of fields; growing one entry at a time would
  // reallocate for each of the first few.
  if (dictionary.capacity() == 0) dictionary.reserve(kInitialEntries);
  // Keys that arrive in ascending order go straight to the end without a search. With "a" and "c"
  // present, "d" is appended here, while "b" and "c" go on to the search below.
  if (dictionary.empty() || dictionary.back().first < cut) {
    dictionary.emplace_back(std::move(cut), value);
    return;
  }
  // The last key is not less than `cut` here, so the search finds either the same key, whose value
  // is replaced, or the first greater one, before which the entry goes to keep the order.
  const auto it = std::lower_bound(dictionary.begin(), dictionary.end(), cut, keyLess);
  if (it != dictionary.end() && it->first == cut) {
    it->second = value;
  } else {
    dictionary.emplace(it, std::move(cut), value);
  }
}

// A missing key changes nothing, but an object that is not a dictionary ends the process.
void Object::dictionaryRemove(const QByteArray& key) {
  Dictionary& dictionary = std::get<Dictionary>(mutableNode(Type::dictionary).get());
  const auto it = findEntry(dictionary, cutAtNul(key));
  if (it != dictionary.end()) dictionary.erase(it);
}

// `fn` must not add or remove entries of this dictionary, as that would invalidate the iteration.
void Object::dictionaryApply(const std::function<bool(const QByteArray&, const Object&)>& fn) const {
  if (!isDictionary()) return;
  for (const auto& [key, value] : std::get<Dictionary>(m_node->get())) {
    if (!fn(key, value)) return;
  }
}

std::optional<QString> Object::dictionaryString(const QByteArray& key) const {
  const std::optional<Object> value = dictionaryValue(key);
  if (!value || value->type() != Type::string) return std::nullopt;
  return QString::fromUtf8(value->stringBytes());
}

// A missing key and an entry of another type both give none; an int64 entry does not count, even
// when its value is not negative.
std::optional<std::uint64_t> Object::dictionaryUInt64(const QByteArray& key) const {
  const std::optional<Object> value = dictionaryValue(key);
  if (!value || value->type() != Type::uint64) return std::nullopt;
  return value->uint64Value();
}

bool Object::equals(const Object& other) const {
  // Spares a walk through the contents, and the materializing of a container, when both handles
  // share one node.
  if (isSameObject(other)) return true;
  if (m_type != other.m_type) return false;
  switch (m_type) {
    case Type::null:
    case Type::boolean:
    case Type::int64:
    case Type::uint64:
    // By the same rule 0.0 and -0.0 differ, since their sign bits do.
    case Type::doubleValue:
      // Scalars compare by their bits, so that a NaN equals itself after a
      // round trip.
      return m_scalar == other.m_scalar;
    case Type::string:
    case Type::data:
      return m_bytes == other.m_bytes;
    case Type::array: {
      const Array& a = std::get<Array>(m_node->get());
      const Array& b = std::get<Array>(other.m_node->get());
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (!a[i].equals(b[i])) return false;
      }
      return true;
    }
    case Type::dictionary: {
      const Dictionary& a = std::get<Dictionary>(m_node->get());
      const Dictionary& b = std::get<Dictionary>(other.m_node->get());
      if (a.size() != b.size()) return false;
      // Both sides are sorted by key, so comparing position by position is enough and the order of
      // insertion has no influence.
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].first != b[i].first || !a[i].second.equals(b[i].second)) return false;
      }
      return true;
    }
  }
  return false;
}

// Recurses into containers, so a child held in two places becomes two separate children in the
// copy.
Object Object::copy() const {
  switch (m_type) {
    case Type::array: {
      const Array& source = std::get<Array>(m_node->get());
      Array elements;
      elements.reserve(source.size());
      for (const Object& element : source) elements.push_back(element.copy());
      return Object(Type::array, std::make_shared<Node>(std::move(elements)));
    }
    case Type::dictionary: {
      const Dictionary& source = std::get<Dictionary>(m_node->get());
      Dictionary entries;
      entries.reserve(source.size());
      // The source is already in key order, so appending keeps the copy sorted.
      for (const auto& [key, value] : source) entries.emplace_back(key, value.copy());
      return Object(Type::dictionary, std::make_shared<Node>(std::move(entries)));
    }
    // These values never change after creation, so sharing them is as good as copying.
    default:
      return *this;
  }
}

QString Object::description() const {
  switch (m_type) {
    case Type::null:
      return QStringLiteral("null");
    case Type::boolean:
      return boolValue() ? QStringLiteral("true") : QStringLiteral("false");
    case Type::int64:
      return QStringLiteral("int64 %1").arg(int64Value());
    case Type::uint64:
      return QStringLiteral("uint64 %1").arg(uint64Value());
    case Type::doubleValue:
      // Seventeen significant digits tell any two different finite doubles apart; 0.1 prints as
      // 0.10000000000000001.
      return QStringLiteral("double %1").arg(doubleValue(), 0, 'g', 17);
    case Type::string:
      return QStringLiteral("\"%1\"").arg(QString::fromUtf8(stringBytes()));
    case Type::data:
      // Only the size is printed, which keeps the text short whatever the data holds.
      return QStringLiteral("<data %1 bytes>").arg(dataBytes().size());
    case Type::array: {
      QStringList parts;
      for (const Object& element : std::get<Array>(m_node->get())) parts << element.description();
      return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case Type::dictionary: {
      QStringList parts;
      for (const auto& [key, value] : std::get<Dictionary>(m_node->get())) {
        parts << QString::fromUtf8(key) + QStringLiteral(": ") + value.description();
      }
      return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
  }
  return QString();
}

}  // namespace xpc
