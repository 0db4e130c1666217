/*
 * Supplies the non-template half of the coding interface: key texts, type names, the two error
 * classes and the byte array coding. Both error constructors compose their whole message up front
 * through describe, which joins the coding path and any underlying error to a head naming the
 * failure. Keys made from literals take their text from a per-thread cache, so coding many values
 * does not convert the same field names again.
 */
#include "Utilities/Coding.h"

#include <QHash>
#include <QStringList>

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>

namespace vantry {

namespace {

// With the head "keyNotFound(x)", the description "no entry" and the path a, b, this gives
// "keyNotFound(x): no entry (coding path: a.b)". An empty path or a null underlying error adds
// nothing.
std::string describe(const QString& head, const CodingErrorContext& context) {
  QString text = head + QStringLiteral(": ") + context.debugDescription;
  if (!context.codingPath.empty()) {
    text += QStringLiteral(" (coding path: ") + codingPathDescription(context.codingPath) + QLatin1Char(')');
  }
  if (context.underlyingError) {
    try {
      // An exception_ptr cannot be inspected directly; rethrowing it here is how its text is
      // reached. Exceptions not derived from std::exception have no what(), so they are only
      // mentioned.
      std::rethrow_exception(context.underlyingError);
    } catch (const std::exception& error) {
      text += QStringLiteral(" (underlying error: ") + QString::fromUtf8(error.what()) + QLatin1Char(')');
    } catch (...) {
      text += QStringLiteral(" (underlying error)");
    }
  }
  return text.toStdString();
}

}  // namespace

QString CodingKey::sharedText(const char* utf8) {
  // A coder of arbitrary keys should not grow this without end.
  constexpr qsizetype kMaxKnown = 4096;
  // One table per thread, so lookups need no lock.
  thread_local QHash<QByteArray, QString> known;
  // Wraps the caller's bytes without copying them, so a hit allocates no key. The text must be
  // non-null and end in a zero byte, as strlen reads it.
  const QByteArray bytes = QByteArray::fromRawData(utf8, qsizetype(std::strlen(utf8)));
  if (const auto found = known.constFind(bytes); found != known.constEnd()) return *found;
  // Dropping the whole table is harmless to keys already made: each QString shares ownership of
  // its text.
  if (known.size() >= kMaxKnown) known.clear();
  QString text = QString::fromUtf8(bytes);
  // The key is copied: the caller's bytes need not outlive the call.
  known.insert(QByteArray(bytes.constData(), bytes.size()), text);
  return text;
}

QString CodingKey::description() const {
  const QString integer = intValue ? QString::number(*intValue) : QStringLiteral("nil");
  // Both arguments go in with one call, so a "%2" inside the key's own text is not replaced by the
  // integer.
  return QStringLiteral("CodingKey(stringValue: \"%1\", intValue: %2)").arg(stringValue, integer);
}

QString codingPathDescription(const CodingPath& path) {
  QStringList parts;
  for (const CodingKey& key : path) parts << key.stringValue;
  return parts.join(QLatin1Char('.'));
}

QString primitiveTypeName(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::boolean:
      return QStringLiteral("Bool");
    case PrimitiveType::int8:
      return QStringLiteral("Int8");
    case PrimitiveType::int16:
      return QStringLiteral("Int16");
    case PrimitiveType::int32:
      return QStringLiteral("Int32");
    case PrimitiveType::int64:
      return QStringLiteral("Int64");
    case PrimitiveType::uint8:
      return QStringLiteral("UInt8");
    case PrimitiveType::uint16:
      return QStringLiteral("UInt16");
    case PrimitiveType::uint32:
      return QStringLiteral("UInt32");
    case PrimitiveType::uint64:
      return QStringLiteral("UInt64");
    case PrimitiveType::float32:
      return QStringLiteral("Float");
    case PrimitiveType::float64:
      return QStringLiteral("Double");
    case PrimitiveType::string:
      return QStringLiteral("String");
  }
  // Reached only by a value outside the enumerators, which gives a null string.
  return QString();
}

QString typeName(const std::type_info& type) {
  int status = 0;
  // The demangled name is allocated with malloc, hence the free below, which also accepts the null
  // of a failure. On failure the raw type name is used.
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  const QString result = QString::fromUtf8(status == 0 && name ? name : type.name());
  std::free(name);
  return result;
}

EncodingError::EncodingError(std::any value, QString valueTypeName, CodingErrorContext context)
    : m_value(std::move(value)), m_valueTypeName(std::move(valueTypeName)), m_context(std::move(context)) {
  // Built from the members because the parameters have been moved from by now. Storing the text
  // lets what() return a pointer that lasts as long as the error.
  m_what = describe(QStringLiteral("invalidValue(%1)").arg(m_valueTypeName), m_context);
}

DecodingError::DecodingError(Kind kind, QString typeName, std::optional<CodingKey> key,
                             CodingErrorContext context)
    : m_kind(kind), m_typeName(std::move(typeName)), m_key(std::move(key)), m_context(std::move(context)) {
  QString head;
  switch (m_kind) {
    case Kind::typeMismatch:
      head = QStringLiteral("typeMismatch(%1)").arg(m_typeName);
      break;
    case Kind::valueNotFound:
      head = QStringLiteral("valueNotFound(%1)").arg(m_typeName);
      break;
    case Kind::keyNotFound:
      // Dereferencing is sound because the constructor is private and the keyNotFound factory,
      // which passes a key, is the one source of this kind.
      head = QStringLiteral("keyNotFound(%1)").arg(m_key->stringValue);
      break;
    case Kind::dataCorrupted:
      head = QStringLiteral("dataCorrupted");
      break;
  }
  m_what = describe(head, m_context);
}

DecodingError DecodingError::typeMismatch(QString typeName, CodingErrorContext context) {
  return DecodingError(Kind::typeMismatch, std::move(typeName), std::nullopt, std::move(context));
}

DecodingError DecodingError::valueNotFound(QString typeName, CodingErrorContext context) {
  return DecodingError(Kind::valueNotFound, std::move(typeName), std::nullopt, std::move(context));
}

DecodingError DecodingError::keyNotFound(CodingKey key, CodingErrorContext context) {
  return DecodingError(Kind::keyNotFound, QString(), std::move(key), std::move(context));
}

DecodingError DecodingError::dataCorrupted(CodingErrorContext context) {
  return DecodingError(Kind::dataCorrupted, QString(), std::nullopt, std::move(context));
}

void Coding<QByteArray>::encode(const QByteArray& value, Encoder& encoder) {
  auto container = encoder.unkeyedContainer();
  // The cast picks the 8-bit unsigned writer whatever the signedness of char: the byte 0xFF is
  // written as 255, not -1.
  for (const char byte : value) container->encode(static_cast<quint8>(byte));
}

QByteArray Coding<QByteArray>::decode(Decoder& decoder) {
  auto container = decoder.unkeyedContainer();
  QByteArray result;
  // The count only sizes the buffer; isAtEnd decides when reading stops.
  result.reserve(container->count());
  while (!container->isAtEnd()) result.append(static_cast<char>(container->decode<quint8>()));
  return result;
}

}  // namespace vantry
