#pragma once

#include <QString>

namespace vantry {

class Encoder;
class Decoder;

// The encoding of a text's bytes: UTF-8, one named from outside the bytes
// (the "working-tree-encoding" attribute), or a charset found in them.
// Names are the ones uchardet and iconv use and compare case-sensitively.
class Encoding {
 public:
  enum class Kind { utf8, attribute, detected };

  static Encoding utf8();
  static Encoding attribute(QString name);
  static Encoding detected(QString name);

  Kind kind() const { return m_kind; }
  const QString& name() const { return m_name; }  // empty for utf8
  bool isDetected() const { return m_kind == Kind::detected; }
  bool isUtf8() const { return m_kind == Kind::utf8; }

  // "Attribute(x)", "Detected(x)" or "UTF-8".
  QString description() const;
  // How breadcrumb messages write an encoding: utf8, attribute("x"), detected("x").
  QString breadcrumbText() const;

  bool operator==(const Encoding& other) const = default;

  // A keyed container holding exactly one of "utf8" (an empty keyed
  // container), "attribute" or "detected" (a keyed container with the name
  // under "_0"). Decoding other than one of these keys is a type mismatch.
  void encode(Encoder& encoder) const;
  static Encoding decode(Decoder& decoder);

 private:
  Encoding(Kind kind, QString name) : m_kind(kind), m_name(std::move(name)) {}

  Kind m_kind = Kind::utf8;
  QString m_name;
};

}  // namespace vantry
