#include "GitKit/search/IndexState.h"

#include "Utilities/Logging.h"
#include "platform/FileWriter.h"
#include "platform/RegularFileReader.h"

#include <QFile>
#include <QFileInfo>

#include <plist/plist.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include <sys/stat.h>

namespace vantry {

namespace {

struct PlistFree {
  void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistFree>;

const char* const kVersionKey = "version";
const char* const kYoungestKey = "youngestCommit";
const char* const kOldestKey = "oldestCommit";
const char* const kExhaustedKey = "isExhausted";
const char* const kReferencesDigestKey = "referencesDigest";

// libplist reads nested containers by recursion on the calling thread (the
// main thread, as a repository opens) with no bound of its own: a deep
// enough file overflows the stack, and a binary list whose objects share
// references multiplies into work without end. The checks below bound what
// it is given, each without relying on how the parser reads the rest.

// Every XML element opens with a '<', so their count bounds the nesting
// however the parser takes comments, sections or stray closing tags. A
// state written as XML has about twenty.
constexpr qsizetype kMaximumXMLTags = 64;

bool isBoundedXML(const QByteArray& bytes) { return bytes.count('<') <= kMaximumXMLTags; }

// A big-endian unsigned number of `size` (1 to 8) bytes at `at`; none when
// it does not lie wholly within `end`.
std::optional<quint64> readUnsigned(const QByteArray& bytes, quint64 at, quint64 size, quint64 end) {
  if (size < 1 || size > 8 || at > end || end - at < size) return std::nullopt;
  quint64 value = 0;
  for (quint64 i = 0; i < size; ++i)
    value = value << 8 | static_cast<unsigned char>(bytes[qsizetype(at + i)]);
  return value;
}

// A state is one flat dictionary, so a binary list is handed over only when
// its top object is a dictionary whose keys and values are none of them
// containers (array, set, dictionary and the markers above them): the
// parser then reaches two levels at most, and no reference can lead it on
// to a chain or a cycle. The walk reads the trailer, the offset table and
// the top object's references as the format lays them out, and refuses
// anything that does not fit in the bytes.
bool isFlatBinaryDictionary(const QByteArray& bytes) {
  constexpr quint64 kHeaderSize = 8;
  constexpr quint64 kTrailerSize = 32;
  const auto size = quint64(bytes.size());
  if (size < kHeaderSize + kTrailerSize) return false;
  const quint64 trailer = size - kTrailerSize;
  const auto offsetSize = quint64(static_cast<unsigned char>(bytes[qsizetype(trailer + 6)]));
  const auto referenceSize = quint64(static_cast<unsigned char>(bytes[qsizetype(trailer + 7)]));
  const std::optional<quint64> objectCount = readUnsigned(bytes, trailer + 8, 8, size);
  const std::optional<quint64> topObject = readUnsigned(bytes, trailer + 16, 8, size);
  const std::optional<quint64> table = readUnsigned(bytes, trailer + 24, 8, size);
  if (!objectCount || !topObject || !table || offsetSize < 1 || offsetSize > 8 || referenceSize < 1 ||
      referenceSize > 8)
    return false;
  if (*table < kHeaderSize || *table > trailer || (trailer - *table) / offsetSize < *objectCount)
    return false;
  // The offset of an object, which lies between the header and the table.
  const auto objectAt = [&](quint64 index) -> std::optional<quint64> {
    if (index >= *objectCount) return std::nullopt;
    const std::optional<quint64> offset =
        readUnsigned(bytes, *table + index * offsetSize, offsetSize, trailer);
    if (!offset || *offset < kHeaderSize || *offset >= *table) return std::nullopt;
    return offset;
  };
  const auto marker = [&](quint64 offset) { return static_cast<unsigned char>(bytes[qsizetype(offset)]); };

  const std::optional<quint64> top = objectAt(*topObject);
  if (!top || (marker(*top) & 0xf0) != 0xd0) return false;
  quint64 entries = marker(*top) & 0x0f;
  quint64 references = *top + 1;
  if (entries == 0x0f) {
    // A longer count follows as an integer object of 1, 2, 4 or 8 bytes.
    if (references >= *table || (marker(references) & 0xf0) != 0x10 || (marker(references) & 0x0f) > 3)
      return false;
    const quint64 width = quint64(1) << (marker(references) & 0x0f);
    const std::optional<quint64> count = readUnsigned(bytes, references + 1, width, *table);
    if (!count) return false;
    entries = *count;
    references += 1 + width;
  }
  // The keys' references, then the values'.
  if (references > *table || (*table - references) / referenceSize / 2 < entries) return false;
  for (quint64 i = 0; i < 2 * entries; ++i) {
    const std::optional<quint64> reference =
        readUnsigned(bytes, references + i * referenceSize, referenceSize, *table);
    const std::optional<quint64> object = reference ? objectAt(*reference) : std::nullopt;
    if (!object || (marker(*object) & 0xf0) >= 0xa0) return false;
  }
  return true;
}

std::optional<QString> readFailure(const platform::RegularFileReadFailure& failure) {
  using Kind = platform::RegularFileReadFailure::Kind;
  switch (failure.kind) {
    case Kind::cannotOpen:
      // No file (or no folder) is no state, and nothing to set aside.
      if (failure.errorCode == ENOENT || failure.errorCode == ENOTDIR) return std::nullopt;
      return QStringLiteral("it cannot be opened: ") + failure.systemMessage();
    case Kind::isFolder:
      return QStringLiteral("it is a folder");
    case Kind::isLink:
      return QStringLiteral("it is a symbolic link");
    case Kind::notRegularFile:
      return QStringLiteral("it is no regular file");
    case Kind::tooLarge:
      return QStringLiteral("it is larger than %1 bytes").arg(kMaximumStateFileSize);
    case Kind::readFailed:
      return QStringLiteral("it cannot be read: ") + failure.systemMessage();
  }
  return QStringLiteral("it cannot be read");
}

PlistPtr parse(const QByteArray& bytes) {
  plist_t root = nullptr;
  const auto length = static_cast<uint32_t>(bytes.size());
  if (plist_is_binary(bytes.constData(), length)) {
    plist_from_bin(bytes.constData(), length, &root);
  } else {
    plist_from_xml(bytes.constData(), length, &root);
  }
  return PlistPtr(root);
}

// Absent key: an empty id. Present: it must be a 40-digit id, else none.
std::optional<std::optional<OID>> readCommit(plist_t dictionary, const char* key) {
  plist_t node = plist_dict_get_item(dictionary, key);
  if (!node) return std::optional<OID>();
  if (plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
  char* text = nullptr;
  plist_get_string_val(node, &text);
  const QString value = QString::fromUtf8(text ? text : "");
  std::free(text);
  std::optional<OID> oid = OID::fromUnsafeRawValue(value);
  if (!oid) return std::nullopt;
  return oid;
}

// Absent key: no digest. Present: it must be forty hexadecimal digits.
std::optional<std::optional<QString>> readDigest(plist_t dictionary, const char* key) {
  plist_t node = plist_dict_get_item(dictionary, key);
  if (!node) return std::optional<QString>();
  if (plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
  char* text = nullptr;
  plist_get_string_val(node, &text);
  const QString value = QString::fromUtf8(text ? text : "");
  std::free(text);
  if (value.size() != 40 || !std::all_of(value.begin(), value.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
      }))
    return std::nullopt;
  return std::optional(value);
}

std::optional<IndexState> decode(const QByteArray& bytes) {
  if (bytes.isEmpty()) return std::nullopt;
  const PlistPtr root = parse(bytes);
  if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return std::nullopt;
  plist_t version = plist_dict_get_item(root.get(), kVersionKey);
  plist_t exhausted = plist_dict_get_item(root.get(), kExhaustedKey);
  if (!version || plist_get_node_type(version) != PLIST_UINT) return std::nullopt;
  if (!exhausted || plist_get_node_type(exhausted) != PLIST_BOOLEAN) return std::nullopt;
  const auto youngest = readCommit(root.get(), kYoungestKey);
  const auto oldest = readCommit(root.get(), kOldestKey);
  const auto digest = readDigest(root.get(), kReferencesDigestKey);
  if (!youngest || !oldest || !digest) return std::nullopt;
  uint64_t versionValue = 0;
  plist_get_uint_val(version, &versionValue);
  uint8_t exhaustedValue = 0;
  plist_get_bool_val(exhausted, &exhaustedValue);
  IndexState state;
  // libplist reads a negative integer as its unsigned image, which is no
  // valid version either.
  state.version = versionValue > uint64_t(INT64_MAX) ? -1 : std::int64_t(versionValue);
  state.youngestCommit = *youngest;
  state.oldestCommit = *oldest;
  state.isExhausted = exhaustedValue != 0;
  state.referencesDigest = *digest;
  return state;
}

QByteArray encode(const IndexState& state) {
  PlistPtr root(plist_new_dict());
  plist_dict_set_item(root.get(), kVersionKey, plist_new_uint(uint64_t(state.version)));
  if (state.youngestCommit)
    plist_dict_set_item(root.get(), kYoungestKey,
                        plist_new_string(state.youngestCommit->rawValue().toUtf8().constData()));
  if (state.oldestCommit)
    plist_dict_set_item(root.get(), kOldestKey,
                        plist_new_string(state.oldestCommit->rawValue().toUtf8().constData()));
  plist_dict_set_item(root.get(), kExhaustedKey, plist_new_bool(state.isExhausted ? 1 : 0));
  if (state.referencesDigest)
    plist_dict_set_item(root.get(), kReferencesDigestKey,
                        plist_new_string(state.referencesDigest->toUtf8().constData()));
  char* bytes = nullptr;
  uint32_t length = 0;
  plist_to_bin(root.get(), &bytes, &length);
  if (!bytes) throw std::runtime_error("the index state could not be encoded");
  QByteArray data(bytes, qsizetype(length));
  std::free(bytes);
  return data;
}

}  // namespace

IndexStateReading readIndexState(const QString& path) {
  const platform::RegularFileReader::Result read = platform::RegularFileReader::read(
      path, kMaximumStateFileSize, platform::RegularFileReader::Links::refused);
  if (const auto* failure = std::get_if<platform::RegularFileReadFailure>(&read))
    return {IndexState(), readFailure(*failure)};
  const QByteArray& bytes = std::get<QByteArray>(read);
  const bool binary = plist_is_binary(bytes.constData(), static_cast<uint32_t>(bytes.size()));
  if (binary && !isFlatBinaryDictionary(bytes))
    return {IndexState(), QStringLiteral("its binary property list is no flat dictionary")};
  if (!binary && !isBoundedXML(bytes))
    return {IndexState(), QStringLiteral("it holds more elements than a state")};
  const std::optional<IndexState> state = decode(bytes);
  if (!state || state->version != IndexState::kCurrentVersion) return {};
  return {*state, std::nullopt};
}

IndexState loadIndexState(const std::optional<QString>& path) {
  if (!path) return {};
  return readIndexState(*path).state;
}

void writeIndexState(const IndexState& state, const std::optional<QString>& path) {
  if (!path) {
    logError(nullptr, "unable to write to nil index state url");
    throw IndexError();
  }
  try {
    // The writer replaces a link at the file's own name; one in the
    // folder's place would carry the write outside the index.
    const QString folder = QFileInfo(*path).path();
    struct stat status {};
    if (::lstat(QFile::encodeName(folder).constData(), &status) == 0 && S_ISLNK(status.st_mode))
      throw platform::FileWriteError(*path, QStringLiteral("its folder is a symbolic link"), ELOOP);
    platform::FileWriter::write(*path, encode(state));
  } catch (const platform::FileWriteError& error) {
    logError(nullptr, "Failed to write indexer state: %{public}@", error.message());
    throw;
  } catch (const std::runtime_error& error) {
    logError(nullptr, "Failed to write indexer state: %{public}@", error.what());
    throw;
  }
}

}  // namespace vantry
