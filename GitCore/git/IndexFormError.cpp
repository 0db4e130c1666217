#include "GitCore/git/IndexFormError.h"

#include <QFile>

#include <cstdint>
#include <cstring>

namespace vantry {

namespace {

constexpr size_t kHeaderSize = 12;
constexpr size_t kChecksumSize = 20;  // SHA-1, the only object format libgit2 1.5 reads
// ctime, mtime, dev, ino, mode, uid, gid, size (4 bytes each, times 8), the
// object id and the flags.
constexpr size_t kEntryFixedSize = 40 + kChecksumSize + 2;
constexpr std::uint16_t kExtendedFlag = 0x4000;
constexpr std::uint16_t kNameLengthMask = 0x0fff;

std::uint32_t bigEndian32(const char* bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
}

std::uint16_t bigEndian16(const char* bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  return std::uint16_t((b[0] << 8) | b[1]);
}

// The offset just past the entries of an index of `version`, or none when
// they run past `end`.
std::optional<size_t> entriesEnd(const QByteArray& data, std::uint32_t version, std::uint32_t count,
                                 size_t end) {
  size_t offset = kHeaderSize;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (end - offset < kEntryFixedSize) return std::nullopt;
    const std::uint16_t flags = bigEndian16(data.constData() + offset + kEntryFixedSize - 2);
    size_t pathStart = offset + kEntryFixedSize;
    if (flags & kExtendedFlag) pathStart += 2;
    if (pathStart > end) return std::nullopt;
    if (version == 4) {
      // A varint of the bytes dropped from the previous path, then the
      // NUL-terminated rest; no padding.
      size_t at = pathStart;
      while (at < end && (static_cast<unsigned char>(data[qsizetype(at)]) & 0x80)) ++at;
      if (at >= end) return std::nullopt;
      const void* nul = std::memchr(data.constData() + at + 1, 0, end - at - 1);
      if (!nul) return std::nullopt;
      offset = size_t(static_cast<const char*>(nul) - data.constData()) + 1;
    } else {
      size_t length = flags & kNameLengthMask;
      if (length == kNameLengthMask) {
        const void* nul = std::memchr(data.constData() + pathStart, 0, end - pathStart);
        if (!nul) return std::nullopt;
        length = size_t(static_cast<const char*>(nul) - data.constData()) - pathStart;
      }
      // Padded with 1 to 8 NUL bytes to a multiple of 8 from the entry's start.
      const size_t entrySize = (pathStart - offset + length + 8) & ~size_t(7);
      if (end - offset < entrySize) return std::nullopt;
      offset += entrySize;
    }
  }
  return offset;
}

}  // namespace

QString IndexFormError::rawValue() const {
  return m_form == Form::split ? QStringLiteral("split") : QStringLiteral("sparse");
}

std::optional<IndexFormError> IndexFormError::fromRawValue(const QString& text) {
  if (text == QLatin1String("split")) return IndexFormError(Form::split);
  if (text == QLatin1String("sparse")) return IndexFormError(Form::sparse);
  return std::nullopt;
}

const char* IndexFormError::what() const noexcept {
  return m_form == Form::split ? "The index is a split index, which is not read"
                               : "The index is a sparse index, which is not read";
}

std::optional<IndexFormError> IndexFormError::ofFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray data = file.readAll();
  const size_t size = size_t(data.size());
  if (size < kHeaderSize + kChecksumSize || std::memcmp(data.constData(), "DIRC", 4) != 0)
    return std::nullopt;
  const std::uint32_t version = bigEndian32(data.constData() + 4);
  if (version < 2 || version > 4) return std::nullopt;
  const size_t end = size - kChecksumSize;
  std::optional<size_t> offset = entriesEnd(data, version, bigEndian32(data.constData() + 8), end);
  if (!offset) return std::nullopt;
  // Extensions: a four-letter signature, a 32-bit size, the data.
  while (end - *offset >= 8) {
    const char* signature = data.constData() + *offset;
    const size_t length = bigEndian32(signature + 4);
    if (std::memcmp(signature, "link", 4) == 0) return IndexFormError(Form::split);
    if (std::memcmp(signature, "sdir", 4) == 0) return IndexFormError(Form::sparse);
    if (end - *offset - 8 < length) return std::nullopt;
    *offset += 8 + length;
  }
  return std::nullopt;
}

}  // namespace vantry
