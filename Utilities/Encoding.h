#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vantry {

class Encoder;
class Decoder;

// The encoding of a text's bytes: UTF-8, one named from outside the bytes
// (the "working-tree-encoding" attribute), a charset found in them, or
// unknown when nothing could name one. Names are the ones uchardet and iconv
// use and compare case-sensitively.
//
// An encoding that a read found in bytes also says how to write its text
// back: the byte-order mark those bytes began with, and whether encoding
// their text gives the very bytes again.
class Encoding {
 public:
  enum class Kind { utf8, attribute, detected, unknown };

  static Encoding utf8();
  static Encoding attribute(QString name);
  static Encoding detected(QString name);
  // Bytes no charset could be found for. Their text maps each byte to the
  // character of the same number (as ISO Latin 1 does), so that writing
  // the text gives the bytes back.
  static Encoding unknown();

  Kind kind() const { return m_kind; }
  const QString& name() const { return m_name; }  // empty for utf8 and unknown
  bool isDetected() const { return m_kind == Kind::detected; }
  bool isUtf8() const { return m_kind == Kind::utf8; }
  bool isUnknown() const { return m_kind == Kind::unknown; }

  // The mark the bytes this encoding was read from began with, empty when
  // they had none. Absent when the encoding was not read from bytes: then
  // its name alone says which mark a written text gets.
  const std::optional<QByteArray>& byteOrderMark() const { return m_byteOrderMark; }
  Encoding withByteOrderMark(QByteArray mark) const;

  // False when the bytes this encoding was read from do not come back from
  // encoding their text (a charset that maps two byte sequences to one
  // character, or whose encoder rewrites its shift sequences): writing the
  // text, even unedited, changes the file, so a save asks first.
  bool roundTrips() const { return m_roundTrips; }
  Encoding withRoundTrips(bool roundTrips) const;

  // "Attribute(x)", "Detected(x)", "UTF-8" or "Unknown".
  QString description() const;
  // How breadcrumb messages write an encoding: utf8, attribute("x"),
  // detected("x"), unknown.
  QString breadcrumbText() const;

  // Case and name; what a read learnt about the bytes is not compared.
  bool operator==(const Encoding& other) const { return m_kind == other.m_kind && m_name == other.m_name; }

  // A keyed container holding exactly one of "utf8" or "unknown" (an empty
  // keyed container), "attribute" or "detected" (a keyed container with the
  // name under "_0"). Decoding other than one of these keys is a type
  // mismatch. What a read learnt about the bytes is not part of the form.
  void encode(Encoder& encoder) const;
  static Encoding decode(Decoder& decoder);

 private:
  Encoding(Kind kind, QString name) : m_kind(kind), m_name(std::move(name)) {}

  Kind m_kind = Kind::utf8;
  QString m_name;
  std::optional<QByteArray> m_byteOrderMark;
  bool m_roundTrips = true;
};

}  // namespace vantry
