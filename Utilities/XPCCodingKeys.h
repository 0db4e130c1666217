#pragma once

// What the XPC encoder and decoder share about keys; not part of their
// interface.

#include "Utilities/XPCEncoder.h"

#include <QByteArray>
#include <QString>

namespace vantry {

// Adds a key to a coder's shared coding path for the length of one
// operation, failure included.
class XPCPathKey {
 public:
  XPCPathKey(XPCCodingPath& path, const CodingKey& key) : m_path(path) { m_path.push(key); }
  XPCPathKey(XPCCodingPath& path, qint64 position) : m_path(path) { m_path.pushPosition(position); }
  // An encoder or decoder, through its shared path.
  template <class Coder>
  XPCPathKey(Coder& coder, const CodingKey& key) : XPCPathKey(coder.sharedPath(), key) {}
  template <class Coder>
  XPCPathKey(Coder& coder, qint64 position) : XPCPathKey(coder.sharedPath(), position) {}
  ~XPCPathKey() { m_path.pop(); }
  XPCPathKey(const XPCPathKey&) = delete;
  XPCPathKey& operator=(const XPCPathKey&) = delete;

 private:
  XPCCodingPath& m_path;
};

// The UTF-8 bytes of a key's text: every field written or read has one,
// and the usual short ASCII key needs no allocation, being narrowed into a
// buffer here. Not copyable: the bytes may refer to that buffer.
class XPCKeyText {
 public:
  explicit XPCKeyText(const QString& text) {
    const qsizetype length = text.size();
    m_inBuffer = length <= kBufferLength && isAscii(text);
    if (m_inBuffer) {
      for (qsizetype i = 0; i < length; ++i) m_buffer[i] = static_cast<char>(text[i].unicode());
      m_bytes = QByteArray::fromRawData(m_buffer, length);
    } else {
      m_bytes = text.toUtf8();
    }
  }
  XPCKeyText(const XPCKeyText&) = delete;
  XPCKeyText& operator=(const XPCKeyText&) = delete;

  // Valid while this lives when `inBuffer`.
  const QByteArray& bytes() const { return m_bytes; }
  // Whether the bytes are the short ASCII text narrowed here.
  bool inBuffer() const { return m_inBuffer; }

 private:
  static constexpr qsizetype kBufferLength = 64;

  static bool isAscii(const QString& text) {
    for (const QChar c : text) {
      if (c.unicode() >= 0x80) return false;
    }
    return true;
  }

  char m_buffer[kBufferLength];
  QByteArray m_bytes;
  bool m_inBuffer = false;
};

}  // namespace vantry
