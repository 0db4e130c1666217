#include "Utilities/TextEncoding.h"

#include "Utilities/Breadcrumbs.h"
#include "Utilities/CharacterEncodingDetector.h"
#include "Utilities/IconvConverter.h"
#include "platform/CancellationToken.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cstdio>
#include <cstring>
#include <vector>

namespace vantry {

namespace {

void breadcrumb(const QString& message) {
  BreadcrumbProxy::addBreadcrumb(message, BreadcrumbLevel::info, BreadcrumbCategory::encoding(),
                                 BreadcrumbType::defaultType());
}

void printLine(const QString& message) {
  std::fputs(message.toUtf8().constData(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

bool callingTaskIsCancelled() { return platform::CancellationToken::isCurrentCancelled(); }

// ---- UTF-8 ----------------------------------------------------------------

struct Utf8Scan {
  bool valid = true;
  bool sevenBit = true;
};

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
// A zero byte is valid.
Utf8Scan scanUtf8(const char* data, std::size_t length) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  Utf8Scan scan;
  std::size_t i = 0;
  while (i < length) {
    // Runs of ASCII are the common case: test eight bytes at a time.
    while (i + 8 <= length) {
      std::uint64_t word;
      std::memcpy(&word, bytes + i, 8);
      if (word & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i >= length) break;
    const unsigned char lead = bytes[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    scan.sevenBit = false;
    std::size_t extra;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      scan.valid = false;
      return scan;
    }
    if (length - i <= extra) {
      scan.valid = false;
      return scan;
    }
    if (bytes[i + 1] < low || bytes[i + 1] > high) {
      scan.valid = false;
      return scan;
    }
    for (std::size_t k = 2; k <= extra; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) {
        scan.valid = false;
        return scan;
      }
    }
    i += extra + 1;
  }
  return scan;
}

// Valid UTF-8 as text, a leading U+FEFF included (QString::fromUtf8 would drop it).
QString utf8Text(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  return decoder.decode(bytes);
}

bool isStrictUtf8(const QByteArray& bytes) {
  return scanUtf8(bytes.constData(), std::size_t(bytes.size())).valid;
}

// An ISO-2022 designation or shift: ESC followed by an intermediate byte
// (0x24 to 0x2F). Terminal colour sequences (ESC [) are not among them.
bool hasIso2022Escape(const char* data, std::size_t length) {
  const char* end = data + length;
  for (const char* p = data; p < end;) {
    const void* found = std::memchr(p, 0x1B, std::size_t(end - p));
    if (!found) return false;
    const char* esc = static_cast<const char*>(found);
    if (esc + 1 < end && esc[1] >= 0x24 && esc[1] <= 0x2F) return true;
    p = esc + 1;
  }
  return false;
}

// ---- Byte-order marks -----------------------------------------------------

bool startsWith(const char* data, std::size_t length, const char* mark, std::size_t markLength) {
  return length >= markLength && std::memcmp(data, mark, markLength) == 0;
}

// The charset named by a buffer's mark; buffers shorter than 4 bytes have none.
QString bomCharset(const char* data, std::size_t length) {
  if (length < 4) return QString();
  if (startsWith(data, length, "\x00\x00\xFE\xFF", 4)) return QStringLiteral("UTF-32BE");
  if (startsWith(data, length, "\xFF\xFE\x00\x00", 4)) return QStringLiteral("UTF-32LE");
  if (startsWith(data, length, "\xFF\xFE", 2)) return QStringLiteral("UTF-16LE");
  if (startsWith(data, length, "\xFE\xFF", 2)) return QStringLiteral("UTF-16BE");
  if (startsWith(data, length, "\xEF\xBB\xBF", 3)) return QStringLiteral("UTF-8");
  return QString();
}

// The Unicode encodings, the only ones whose streams begin with a mark.
enum class Family { other, utf8, utf16, utf16le, utf16be, utf32, utf32le, utf32be };

Family unicodeFamily(const QString& name) {
  QString key = name.toUpper();
  key.remove(QLatin1Char('-'));
  key.remove(QLatin1Char('_'));
  static const std::pair<const char*, Family> kNames[] = {
      {"UTF8", Family::utf8},       {"UTF16", Family::utf16}, {"UTF16LE", Family::utf16le},
      {"UTF16BE", Family::utf16be}, {"UTF32", Family::utf32}, {"UTF32LE", Family::utf32le},
      {"UTF32BE", Family::utf32be},
  };
  for (const auto& [text, family] : kNames)
    if (key == QLatin1String(text)) return family;
  return Family::other;
}

QByteArray familyMark(Family family) {
  switch (family) {
    case Family::utf8:
      return QByteArray("\xEF\xBB\xBF", 3);
    case Family::utf16le:
      return QByteArray("\xFF\xFE", 2);
    case Family::utf16:
    case Family::utf16be:
      return QByteArray("\xFE\xFF", 2);
    case Family::utf32le:
      return QByteArray("\xFF\xFE\x00\x00", 4);
    case Family::utf32:
    case Family::utf32be:
      return QByteArray("\x00\x00\xFE\xFF", 4);
    case Family::other:
      break;
  }
  return QByteArray();
}

// The mark an encoding puts in front of its bytes, by exact name.
QByteArray ownMark(const QByteArray& converterName) {
  if (converterName == "UTF-16" || converterName == "UTF-16BE") return QByteArray("\xFE\xFF", 2);
  if (converterName == "UTF-16LE") return QByteArray("\xFF\xFE", 2);
  if (converterName == "UTF-32" || converterName == "UTF-32BE") return QByteArray("\x00\x00\xFE\xFF", 4);
  if (converterName == "UTF-32LE") return QByteArray("\xFF\xFE\x00\x00", 4);
  return QByteArray();
}

// ---- Converters -----------------------------------------------------------

// The iconv name of an encoding: "MAC-" becomes "MAC".
QByteArray converterName(const Encoding& encoding) {
  if (encoding.isUtf8()) return QByteArrayLiteral("UTF-8");
  return encoding.name().toUtf8().replace("MAC-", "MAC");
}

// Opens a converter for `encoding` on one side and UTF-8 on the other. glibc
// lacks some of the rewritten "MAC" names (MACCENTRALEUROPE) but knows them
// as uchardet spells them, so that spelling is tried second. An order-less
// UTF-16 or UTF-32 side is opened with `explicitName` instead, because
// glibc's own choice of byte order differs from the one the mark table says.
std::unique_ptr<IconvConverter> openConverter(const Encoding& encoding, const QByteArray& explicitName,
                                              bool toEncoding) {
  QList<QByteArray> names;
  if (!explicitName.isEmpty()) {
    names.append(explicitName);
  } else {
    names.append(converterName(encoding));
    const QByteArray asGiven = encoding.name().toUtf8();
    if (!encoding.isUtf8() && asGiven != names.first()) names.append(asGiven);
  }
  for (const QByteArray& name : names) {
    auto converter = toEncoding ? std::make_unique<IconvConverter>(name, QByteArrayLiteral("UTF-8"))
                                : std::make_unique<IconvConverter>(QByteArrayLiteral("UTF-8"), name);
    if (converter->isOpen()) return converter;
  }
  return nullptr;
}

QString openFailure(const Encoding& encoding) {
  return QStringLiteral("Failed to open iconv descriptor for ") + QString::fromUtf8(converterName(encoding));
}

IconvConverter::Hooks passHooks() {
  IconvConverter::Hooks hooks;
  hooks.onBufferFull = [] { breadcrumb(QStringLiteral("Output buffer is full, flushing and continuing")); };
  hooks.isCancelled = callingTaskIsCancelled;
  return hooks;
}

// The byte order of an order-less UTF-16 or UTF-32 input: the one its mark
// gives, else big-endian.
Family orderedFamily(Family family, const char* data, std::size_t length) {
  if (family == Family::utf16)
    return startsWith(data, length, "\xFF\xFE", 2) ? Family::utf16le : Family::utf16be;
  if (family == Family::utf32)
    return startsWith(data, length, "\xFF\xFE\x00\x00", 4) ? Family::utf32le : Family::utf32be;
  return family;
}

QByteArray explicitConverterName(Family original, Family ordered) {
  if (original != Family::utf16 && original != Family::utf32) return QByteArray();
  switch (ordered) {
    case Family::utf16le:
      return QByteArrayLiteral("UTF-16LE");
    case Family::utf16be:
      return QByteArrayLiteral("UTF-16BE");
    case Family::utf32le:
      return QByteArrayLiteral("UTF-32LE");
    case Family::utf32be:
      return QByteArrayLiteral("UTF-32BE");
    default:
      return QByteArray();
  }
}

// The whole buffer converted to UTF-8, its mark included; no result on any
// error. Silent: detection uses it to confirm an answer.
std::optional<QByteArray> convertSilently(const char* data, std::size_t length, const Encoding& from) {
  const Family family = unicodeFamily(from.name());
  const auto converter =
      openConverter(from, explicitConverterName(family, orderedFamily(family, data, length)), false);
  if (!converter) return std::nullopt;
  QByteArray output;
  if (!converter->convert(data, length, output).ok()) return std::nullopt;
  return output;
}

bool decodesSilently(const char* data, std::size_t length, const Encoding& from) {
  const Family family = unicodeFamily(from.name());
  const auto converter =
      openConverter(from, explicitConverterName(family, orderedFamily(family, data, length)), false);
  return converter && converter->converts(data, length);
}

// ---- Detection ------------------------------------------------------------

// uchardet reads about 3 MB a second, so large buffers are judged by a
// sample: the lines around their non-ASCII bytes (and ISO-2022 escapes), in
// regions of about kSampleRegion bytes, up to kSampleLimit in all.
constexpr std::size_t kSampleLimit = 64 * 1024;
constexpr std::size_t kSampleRegion = 4 * 1024;
constexpr std::size_t kLineSearch = 1024;

struct Region {
  const char* data;
  std::size_t length;
};

const char* findSignificantByte(const char* from, const char* end) {
  const auto* p = reinterpret_cast<const unsigned char*>(from);
  const auto* stop = reinterpret_cast<const unsigned char*>(end);
  while (p + 8 <= stop) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    // A high bit, or a byte equal to ESC (0x1B), in any of the eight lanes.
    const std::uint64_t esc = word ^ 0x1B1B1B1B1B1B1B1BULL;
    const std::uint64_t zeroLane = (esc - 0x0101010101010101ULL) & ~esc & 0x8080808080808080ULL;
    if ((word & 0x8080808080808080ULL) || zeroLane) break;
    p += 8;
  }
  for (; p < stop; ++p)
    if (*p >= 0x80 || *p == 0x1B) return reinterpret_cast<const char*>(p);
  return end;
}

std::vector<Region> sampleRegions(const char* data, std::size_t length) {
  std::vector<Region> regions;
  const char* end = data + length;
  const char* position = data;
  std::size_t total = 0;
  while (position < end && total < kSampleLimit) {
    const char* hit = findSignificantByte(position, end);
    if (hit == end) break;
    // Start at the beginning of the line so that no multi-byte character is cut.
    const char* start = hit;
    const char* searchFloor = hit - std::min<std::size_t>(kLineSearch, std::size_t(hit - position));
    while (start > searchFloor && start[-1] != '\n') --start;
    const std::size_t room = std::min(kSampleRegion, kSampleLimit - total);
    const char* stop =
        start + std::min(std::max(room, std::size_t(hit - start) + 1), std::size_t(end - start));
    const std::size_t tail = std::min<std::size_t>(kLineSearch, std::size_t(end - stop));
    if (const void* newline = std::memchr(stop, '\n', tail)) stop = static_cast<const char*>(newline) + 1;
    regions.push_back({start, std::size_t(stop - start)});
    total += std::size_t(stop - start);
    position = stop;
  }
  return regions;
}

Encoding runDetector(const std::vector<Region>& regions) {
  CharacterEncodingDetector detector;
  for (const Region& region : regions)
    if (!detector.add(region.data, region.length)) break;
  return detector.encoding();
}

// The superset that some charsets named by uchardet are really used as.
std::optional<Encoding> superset(const Encoding& encoding) {
  static const std::pair<const char*, const char*> kSupersets[] = {
      {"SHIFT_JIS", "CP932"}, {"TIS-620", "CP874"}, {"EUC-KR", "CP949"}, {"GB2312", "GB18030"}};
  const QString upper = encoding.name().toUpper();
  for (const auto& [named, wider] : kSupersets)
    if (upper == QLatin1String(named)) return Encoding::detected(QString::fromLatin1(wider));
  return std::nullopt;
}

struct Detection {
  Encoding encoding = Encoding::utf8();
  // The whole buffer already converted to UTF-8 while confirming the answer.
  std::optional<QByteArray> converted;
};

// The detector's answer for `candidate`, confirmed by decoding the whole
// buffer; its superset when only that decodes. Empty when neither decodes.
std::optional<Detection> confirm(const char* data, std::size_t length, const Encoding& candidate,
                                 bool keepConversion) {
  if (candidate.isUtf8()) return Detection{candidate, std::nullopt};
  std::optional<Encoding> choices[] = {candidate, superset(candidate)};
  for (const auto& choice : choices) {
    if (!choice) continue;
    if (keepConversion) {
      if (auto converted = convertSilently(data, length, *choice))
        return Detection{*choice, std::move(converted)};
    } else if (decodesSilently(data, length, *choice)) {
      return Detection{*choice, std::nullopt};
    }
  }
  return std::nullopt;
}

Detection detectCharset(const char* data, std::size_t length, bool keepConversion) {
  const std::vector<Region> whole{{data, length}};
  const bool sampled = length > kSampleLimit;
  const Encoding first = runDetector(sampled ? sampleRegions(data, length) : whole);
  if (auto confirmed = confirm(data, length, first, keepConversion)) return std::move(*confirmed);
  Encoding answer = first;
  if (sampled) {
    answer = runDetector(whole);
    if (!(answer == first))
      if (auto confirmed = confirm(data, length, answer, keepConversion)) return std::move(*confirmed);
  }
  return Detection{answer, std::nullopt};
}

Detection detect(const char* data, std::size_t length, bool keepConversion) {
  const QString mark = bomCharset(data, length);
  if (mark == QLatin1String("UTF-8")) {
    breadcrumb(QStringLiteral("UTF-8 BOM detected."));
    return Detection{Encoding::utf8(), std::nullopt};
  }
  if (!mark.isEmpty()) {
    breadcrumb(QStringLiteral("BOM detected: ") + mark);
    return Detection{Encoding::detected(mark), std::nullopt};
  }
  const Utf8Scan scan = scanUtf8(data, length);
  // 7-bit ISO-2022 text is valid UTF-8 too; its escapes send it on to detection.
  if (scan.valid && !(scan.sevenBit && hasIso2022Escape(data, length))) {
    breadcrumb(QStringLiteral("Short UTF-8 string detected."));
    return Detection{Encoding::utf8(), std::nullopt};
  }
  Detection detection = detectCharset(data, length, keepConversion);
  breadcrumb(QStringLiteral("uchardet detected: ") + detection.encoding.breadcrumbText());
  return detection;
}

// ---- Conversion to UTF-8 bytes --------------------------------------------

std::optional<QByteArray> convertToUtf8(const QByteArray& bytes, const Encoding& from,
                                        std::optional<QByteArray> alreadyConverted) {
  if (from.isUtf8()) return bytes;
  breadcrumb(QStringLiteral("Using iconv to convert from ") + from.breadcrumbText() +
             QStringLiteral(" to UTF-8 data."));
  if (alreadyConverted) return alreadyConverted;
  const auto* data = bytes.constData();
  const auto length = std::size_t(bytes.size());
  const Family family = unicodeFamily(from.name());
  const auto converter =
      openConverter(from, explicitConverterName(family, orderedFamily(family, data, length)), false);
  if (!converter) {
    breadcrumb(openFailure(from));
    printLine(openFailure(from));
    return std::nullopt;
  }
  QByteArray output;
  IconvConverter::Hooks hooks;
  hooks.onBufferFull = [] { breadcrumb(QStringLiteral("Output buffer is full, flushing and continuing")); };
  const auto outcome = converter->convert(data, length, output, hooks);
  if (!outcome.ok()) {
    const QString message = QStringLiteral("Conversion failed with error: ") + QString::number(outcome.error);
    printLine(message);
    breadcrumb(message);
    return std::nullopt;
  }
  return output;
}

std::optional<QByteArray> utf8Of(const QString& text) {
  QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
  QByteArray bytes = encoder.encode(text);
  // An unpaired surrogate has no UTF-8 form.
  if (encoder.hasError()) return std::nullopt;
  return bytes;
}

}  // namespace

Encoding encoding(const QByteArray& bytes) {
  return detect(bytes.constData(), std::size_t(bytes.size()), false).encoding;
}

std::optional<QByteArray> detectEncodingAndConvertToUTF8(const QByteArray& bytes) {
  Detection detection = detect(bytes.constData(), std::size_t(bytes.size()), true);
  breadcrumb(QStringLiteral("Detected encoding: ") + detection.encoding.breadcrumbText() +
             QStringLiteral(", and converting to UTF8."));
  return convertToUtf8(bytes, detection.encoding, std::move(detection.converted));
}

std::optional<QByteArray> convertedToUTF8(const QByteArray& bytes, const Encoding& from) {
  return convertToUtf8(bytes, from, std::nullopt);
}

std::optional<QString> string(const QByteArray& bytes, const Encoding& usingIconvEncoding) {
  const Encoding& from = usingIconvEncoding;
  if (bytes.isEmpty()) return QString();
  if (from.isUtf8()) {
    if (!isStrictUtf8(bytes)) return std::nullopt;
    return dropBOM(utf8Text(bytes));
  }
  breadcrumb(QStringLiteral("Using iconv to convert from ") + from.breadcrumbText() +
             QStringLiteral(" to UTF-8 string."));
  const char* data = bytes.constData();
  std::size_t length = std::size_t(bytes.size());
  const Family family = unicodeFamily(from.name());
  const Family ordered = orderedFamily(family, data, length);
  // Only a Unicode stream begins with a mark, and only its first one is a mark.
  const QByteArray mark = familyMark(ordered);
  const bool skipsMark =
      !mark.isEmpty() && startsWith(data, length, mark.constData(), std::size_t(mark.size()));
  if (skipsMark) {
    data += mark.size();
    length -= std::size_t(mark.size());
  }
  const auto converter = openConverter(from, explicitConverterName(family, ordered), false);
  if (!converter) {
    breadcrumb(openFailure(from));
    return std::nullopt;
  }
  if (callingTaskIsCancelled()) return std::nullopt;
  if (length == 0) {
    breadcrumb(QStringLiteral("Conversion failed"));
    return std::nullopt;
  }
  QByteArray output;
  const auto outcome = converter->convert(data, length, output, passHooks());
  if (outcome.status == IconvConverter::Outcome::Status::cancelled) return std::nullopt;
  if (!outcome.ok()) {
    breadcrumb(QStringLiteral("Ignoring iconv error: ") + QString::number(outcome.error));
    return std::nullopt;
  }
  QString text = utf8Text(output);
  if (family != Family::other && !skipsMark) text = dropBOM(text);
  return text;
}

std::optional<QString> string(const QByteArray& bytes) {
  // UTF-8 first; ISO Latin 1 gives every byte a character (none of them a
  // mark), so the rest of the fixed list (ISO Latin 2, Windows-1252, Mac OS
  // Roman) is never reached.
  if (isStrictUtf8(bytes)) return dropBOM(utf8Text(bytes));
  return QString::fromLatin1(bytes);
}

std::optional<QByteArray> data(const QString& text, const Encoding& withIconvEncoding) {
  const Encoding& to = withIconvEncoding;
  std::optional<QByteArray> utf8 = utf8Of(text);
  if (!utf8) return std::nullopt;
  if (to.isUtf8()) return utf8;
  if (text.isEmpty()) return QByteArray();
  breadcrumb(QStringLiteral("Using iconv to convert from ") + to.breadcrumbText() +
             QStringLiteral(" string to UTF-8 data."));
  const Family family = unicodeFamily(to.name());
  // glibc writes order-less UTF-16 and UTF-32 little-endian with its own mark;
  // the byte order is named so that the mark put in front matches the bytes.
  const Family ordered = family == Family::utf16   ? Family::utf16be
                         : family == Family::utf32 ? Family::utf32be
                                                   : family;
  const auto converter = openConverter(to, explicitConverterName(family, ordered), true);
  if (!converter) {
    breadcrumb(openFailure(to));
    return std::nullopt;
  }
  if (callingTaskIsCancelled()) return std::nullopt;
  QByteArray output;
  const auto outcome = converter->convert(utf8->constData(), std::size_t(utf8->size()), output, passHooks());
  if (outcome.status == IconvConverter::Outcome::Status::cancelled) return std::nullopt;
  if (!outcome.ok()) {
    breadcrumb(QStringLiteral("Ignoring error: ") + QString::number(outcome.error));
    return std::nullopt;
  }
  if (outcome.irreversibleCount > 0) {
    breadcrumb(QStringLiteral("Conversion failed"));
    return std::nullopt;
  }
  const QByteArray mark = familyMark(ordered);
  if (!mark.isEmpty() && output.startsWith(mark)) output.remove(0, mark.size());
  if (output.isEmpty()) return std::nullopt;
  return ownMark(converterName(to)) + output;
}

QString dropBOM(const QString& text) {
  if (text.isEmpty()) return text;
  const char16_t first = text.at(0).unicode();
  if (first == 0xEFBB) return text.mid(2);
  if (first == 0xFEFF || first == 0xFFFE) return text.mid(1);
  if (first == 0x0000 && text.size() > 1) {
    const char16_t second = text.at(1).unicode();
    if (second == 0xFEFF || second == 0xFFFE) return text.mid(2);
  }
  return text;
}

Encoding fileEncoding(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile()) return Encoding::utf8();
  QFile file(path);
  // Read, not mapped: a mapping of a file that another program truncates
  // meanwhile would end this process with SIGBUS.
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return Encoding::utf8();
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return Encoding::utf8();
  return encoding(bytes);
}

}  // namespace vantry
