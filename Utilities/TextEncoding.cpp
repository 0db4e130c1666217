#include "Utilities/TextEncoding.h"

#include "Utilities/Breadcrumbs.h"
#include "Utilities/CharacterEncodingDetector.h"
#include "Utilities/IconvConverter.h"
#include "Utilities/Logging.h"
#include "platform/CancellationToken.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cstring>
#include <vector>

namespace vantry {

namespace {

void breadcrumb(const QString& message) {
  BreadcrumbProxy::addBreadcrumb(message, BreadcrumbLevel::info, BreadcrumbCategory::encoding(),
                                 BreadcrumbType::defaultType());
}

void logFailure(const QString& message) { logDebug(nullptr, "%{public}@", message); }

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

// The charset named by a buffer's mark. A buffer that is nothing but a mark
// has one too: it is an empty text in that encoding.
QString bomCharset(const char* data, std::size_t length) {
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

Family familyOf(const Encoding& encoding) {
  if (encoding.isUtf8()) return Family::utf8;
  if (encoding.isUnknown()) return Family::other;
  return unicodeFamily(encoding.name());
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

// The mark an encoding puts in front of its bytes, by exact name, for an
// encoding that was not read from bytes.
QByteArray ownMark(const QByteArray& converterName) {
  if (converterName == "UTF-16" || converterName == "UTF-16BE") return QByteArray("\xFE\xFF", 2);
  if (converterName == "UTF-16LE") return QByteArray("\xFF\xFE", 2);
  if (converterName == "UTF-32" || converterName == "UTF-32BE") return QByteArray("\x00\x00\xFE\xFF", 4);
  if (converterName == "UTF-32LE") return QByteArray("\xFF\xFE\x00\x00", 4);
  return QByteArray();
}

// The byte order of an order-less UTF-16 or UTF-32 stream: the one its mark
// gives, else big-endian.
Family orderedFamily(Family family, const char* data, std::size_t length) {
  if (family == Family::utf16)
    return startsWith(data, length, "\xFF\xFE", 2) ? Family::utf16le : Family::utf16be;
  if (family == Family::utf32)
    return startsWith(data, length, "\xFF\xFE\x00\x00", 4) ? Family::utf32le : Family::utf32be;
  return family;
}

// The mark that `data` begins with in its encoding's family: only a Unicode
// stream has one, and only its first one is a mark.
QByteArray leadingMark(Family ordered, const char* data, std::size_t length) {
  const QByteArray mark = familyMark(ordered);
  if (!mark.isEmpty() && startsWith(data, length, mark.constData(), std::size_t(mark.size()))) return mark;
  return QByteArray();
}

// ---- Converters -----------------------------------------------------------

// QString's code units as iconv names them.
constexpr const char* kHostUtf16 = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "UTF-16LE" : "UTF-16BE";

// The iconv name of an encoding: "MAC-" becomes "MAC".
QByteArray converterName(const Encoding& encoding) {
  if (encoding.isUtf8()) return QByteArrayLiteral("UTF-8");
  return encoding.name().toUtf8().replace("MAC-", "MAC");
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

// Opens a converter between `encoding` and `other` (toEncoding: from `other`
// into the encoding). glibc lacks some of the rewritten "MAC" names
// (MACCENTRALEUROPE) but knows them as uchardet spells them, so that
// spelling is tried second. An order-less UTF-16 or UTF-32 side is opened
// in the byte order `ordered` names, because glibc's own choice of byte
// order (and its mark) differs from the one the mark table says.
std::unique_ptr<IconvConverter> openConverter(const Encoding& encoding, Family ordered, bool toEncoding,
                                              const char* other) {
  const QByteArray explicitName = explicitConverterName(familyOf(encoding), ordered);
  QList<QByteArray> names;
  if (!explicitName.isEmpty()) {
    names.append(explicitName);
  } else {
    names.append(converterName(encoding));
    const QByteArray asGiven = encoding.name().toUtf8();
    if (!encoding.isUtf8() && asGiven != names.first()) names.append(asGiven);
  }
  const QByteArray otherName(other);
  for (const QByteArray& name : names) {
    auto converter = toEncoding ? std::make_unique<IconvConverter>(name, otherName)
                                : std::make_unique<IconvConverter>(otherName, name);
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

// Decodes all of `data` with `decoder` (from the charset to host UTF-16)
// straight into one text. The text is sized at one code unit a byte, which
// no charset of one or more bytes a character exceeds; pages it does not
// fill are never touched.
IconvConverter::Outcome decodeIntoText(IconvConverter& decoder, const char* data, std::size_t length,
                                       QString& text, const IconvConverter::Hooks& hooks) {
  std::size_t produced = 0;
  const IconvConverter::Grow grow = [&text](std::size_t kept, std::size_t& capacity) {
    capacity = std::max<std::size_t>((capacity + 1) & ~std::size_t(1), 64);
    const auto units = qsizetype(capacity / 2);
    if (kept == 0) {
      text = QString(units, Qt::Uninitialized);
    } else {
      text.resize(units);
    }
    return reinterpret_cast<char*>(text.data());
  };
  const IconvConverter::Outcome outcome = decoder.convert(data, length, grow, produced, hooks);
  text.resize(qsizetype(produced / 2));
  if (text.capacity() > text.size() + text.size() / 4) text.squeeze();
  return outcome;
}

// Compares the output of an encoder, as it comes, with the bytes it must
// give back. Memory stays bounded whatever the sizes.
class RoundTripComparison {
 public:
  RoundTripComparison(IconvConverter& encoder, const char* expected, std::size_t length)
      : m_encoder(encoder), m_expected(expected), m_length(length) {
    m_encoder.reset();
  }

  // Encodes the next host UTF-16 code units (whole characters).
  void feed(const char* units, std::size_t bytes) { encode(&units, &bytes); }

  bool matches() const { return m_matches; }

  // Writes the closing shift sequence; true when all bytes came back.
  bool finish() {
    encode(nullptr, nullptr);
    return m_matches && m_matched == m_length;
  }

 private:
  // No input asks the encoder for its closing sequence.
  void encode(const char** units, std::size_t* bytes) {
    while (m_matches) {
      char* out = m_scratch.get();
      std::size_t outLeft = kScratch;
      const int error = m_encoder.step(units, bytes, &out, &outLeft);
      compare(std::size_t(out - m_scratch.get()));
      if (error == 0) return;
      if (error != E2BIG) m_matches = false;
    }
  }

  void compare(std::size_t produced) {
    if (produced > m_length - m_matched ||
        std::memcmp(m_scratch.get(), m_expected + m_matched, produced) != 0) {
      m_matches = false;
      return;
    }
    m_matched += produced;
  }

  IconvConverter& m_encoder;
  const char* m_expected;
  std::size_t m_length;
  std::size_t m_matched = 0;
  bool m_matches = true;
  static constexpr std::size_t kScratch = 64 * 1024;
  std::unique_ptr<char[]> m_scratch = std::make_unique<char[]>(kScratch);
};

// Whether the whole of `data` decodes, and whether its text encodes back to
// the very bytes (only asked when `encoder` is given), without keeping the
// text.
struct Check {
  bool decodes = false;
  bool roundTrips = true;
};

Check checkSilently(IconvConverter& decoder, IconvConverter* encoder, const char* data, std::size_t length) {
  decoder.reset();
  std::optional<RoundTripComparison> comparison;
  if (encoder) comparison.emplace(*encoder, data, length);
  constexpr std::size_t kScratch = 64 * 1024;
  const auto scratch = std::make_unique<char[]>(kScratch);
  const char* in = data;
  std::size_t inLeft = length;
  bool flushing = false;
  bool decodedAny = false;
  for (;;) {
    char* out = scratch.get();
    std::size_t outLeft = kScratch;
    const int error = flushing ? decoder.step(nullptr, nullptr, &out, &outLeft)
                               : decoder.step(&in, &inLeft, &out, &outLeft);
    // Nothing decoded is nothing to encode: a stateful encoder would answer
    // an empty call with its header.
    if (out != scratch.get()) {
      decodedAny = true;
      if (comparison) comparison->feed(scratch.get(), std::size_t(out - scratch.get()));
    }
    if (error == 0) {
      if (flushing) break;
      flushing = true;
    } else if (error != E2BIG) {
      return Check{};
    }
  }
  if (!decodedAny) return Check{true, length == 0};
  return Check{true, comparison ? comparison->finish() : true};
}

// Whether `text` encodes back to exactly `expected`.
bool encodesBackTo(IconvConverter& encoder, const QString& text, const char* expected, std::size_t length) {
  // An empty text is written as no bytes (a stateful charset's header alone
  // included).
  if (text.isEmpty()) return length == 0;
  RoundTripComparison comparison(encoder, expected, length);
  // Fed in slices so that a mismatch early in a large text ends the work.
  constexpr qsizetype kSlice = 256 * 1024;
  for (qsizetype start = 0; start < text.size();) {
    qsizetype end = std::min(text.size(), start + kSlice);
    if (end < text.size() && QChar::isHighSurrogate(text.at(end - 1).unicode())) ++end;
    comparison.feed(reinterpret_cast<const char*>(text.constData() + start), std::size_t(end - start) * 2);
    if (!comparison.matches()) return false;
    start = end;
  }
  return comparison.finish();
}

// An encoding's bytes split at the mark they begin with.
struct MarkedBytes {
  Family family;
  Family ordered;
  QByteArray mark;
  const char* body;
  std::size_t bodyLength;
};

MarkedBytes splitMark(const Encoding& encoding, const char* data, std::size_t length) {
  const Family family = familyOf(encoding);
  const Family ordered = orderedFamily(family, data, length);
  QByteArray mark = leadingMark(ordered, data, length);
  const auto markLength = std::size_t(mark.size());
  return {family, ordered, std::move(mark), data + markLength, length - markLength};
}

// A strict Unicode decoding always encodes back to its bytes; the legacy
// charsets are checked.
Encoding withRoundTripOf(const Encoding& encoding, const MarkedBytes& bytes, const QString& text) {
  if (bytes.family != Family::other) return encoding;
  const auto encoder = openConverter(encoding, bytes.ordered, true, kHostUtf16);
  if (!encoder) return encoding;
  return encoding.withRoundTrips(encodesBackTo(*encoder, text, bytes.body, bytes.bodyLength));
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

// What a read wants besides the encoding.
enum class Want { encoding, utf8Bytes, text };

struct Reading {
  Encoding encoding = Encoding::utf8();
  bool decodes = true;             // false only for a mark its bytes do not follow
  std::optional<QByteArray> utf8;  // the whole buffer as UTF-8, mark included (Want::utf8Bytes)
  QString text;                    // without the mark the bytes had (Want::text)
};

// Valid UTF-8 as text, a U+FEFF included (QString::fromUtf8 would drop a leading one).
QString utf8Text(const char* data, std::size_t length) {
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  return decoder.decode(QByteArrayView(data, qsizetype(length)));
}

// A reading of bytes in one encoding, confirmed by decoding all of them.
class Reader {
 public:
  Reader(const char* data, std::size_t length, Want want) : m_data(data), m_length(length), m_want(want) {}

  bool isStrictUtf8() {
    if (!m_utf8Scan) m_utf8Scan = scanUtf8(m_data, m_length);
    return m_utf8Scan->valid;
  }
  bool isSevenBit() {
    isStrictUtf8();
    return m_utf8Scan->sevenBit;
  }

  // `candidate` with what the bytes say about writing it back; none when
  // they do not decode in it.
  std::optional<Reading> read(const Encoding& candidate) {
    if (candidate.isUtf8()) return readUtf8();
    if (candidate.isUnknown()) return readUnknown();
    return readWithIconv(candidate);
  }

 private:
  std::optional<Reading> readUtf8() {
    if (!isStrictUtf8()) return std::nullopt;
    const QByteArray mark = leadingMark(Family::utf8, m_data, m_length);
    Reading reading;
    reading.encoding = Encoding::utf8().withByteOrderMark(mark);
    if (m_want == Want::text)
      reading.text = utf8Text(m_data + mark.size(), m_length - std::size_t(mark.size()));
    return reading;
  }

  std::optional<Reading> readUnknown() {
    Reading reading;
    reading.encoding = Encoding::unknown().withByteOrderMark(QByteArray());
    const QByteArrayView bytes(m_data, qsizetype(m_length));
    if (m_want == Want::text) reading.text = QString::fromLatin1(bytes);
    if (m_want == Want::utf8Bytes) reading.utf8 = QString::fromLatin1(bytes).toUtf8();
    return reading;
  }

  std::optional<Reading> readWithIconv(const Encoding& candidate) {
    const MarkedBytes bytes = splitMark(candidate, m_data, m_length);
    Reading reading;
    reading.encoding = candidate.withByteOrderMark(bytes.mark);
    if (m_want == Want::utf8Bytes) {
      const auto decoder = openConverter(candidate, bytes.ordered, false, "UTF-8");
      if (!decoder) return std::nullopt;
      QByteArray output;
      if (!decoder->convert(m_data, m_length, output).ok()) return std::nullopt;
      reading.utf8 = std::move(output);
      return reading;
    }
    const auto decoder = openConverter(candidate, bytes.ordered, false, kHostUtf16);
    if (!decoder) return std::nullopt;
    if (m_want == Want::encoding) {
      const auto encoder =
          bytes.family == Family::other ? openConverter(candidate, bytes.ordered, true, kHostUtf16) : nullptr;
      const Check check = checkSilently(*decoder, encoder.get(), bytes.body, bytes.bodyLength);
      if (!check.decodes) return std::nullopt;
      reading.encoding = reading.encoding.withRoundTrips(check.roundTrips);
      return reading;
    }
    if (bytes.bodyLength > 0 &&
        !decodeIntoText(*decoder, bytes.body, bytes.bodyLength, reading.text, {}).ok())
      return std::nullopt;
    reading.encoding = withRoundTripOf(reading.encoding, bytes, reading.text);
    return reading;
  }

  const char* m_data;
  std::size_t m_length;
  Want m_want;
  std::optional<Utf8Scan> m_utf8Scan;
};

// The detector's answer, confirmed by decoding the whole buffer; its
// superset when only that decodes.
std::optional<Reading> confirm(Reader& reader, const Encoding& candidate) {
  if (candidate.isUnknown()) return std::nullopt;
  if (auto reading = reader.read(candidate)) return reading;
  if (const auto wider = superset(candidate)) return reader.read(*wider);
  return std::nullopt;
}

Reading detectCharset(Reader& reader, const char* data, std::size_t length) {
  const std::vector<Region> whole{{data, length}};
  const bool sampled = length > kSampleLimit;
  const Encoding first = runDetector(sampled ? sampleRegions(data, length) : whole);
  if (auto confirmed = confirm(reader, first)) return std::move(*confirmed);
  if (sampled) {
    const Encoding answer = runDetector(whole);
    if (!(answer == first))
      if (auto confirmed = confirm(reader, answer)) return std::move(*confirmed);
  }
  // Nothing names these bytes: they are kept as they are.
  return *reader.read(Encoding::unknown());
}

Reading detect(const char* data, std::size_t length, Want want) {
  Reader reader(data, length, want);
  const QString mark = bomCharset(data, length);
  if (mark == QLatin1String("UTF-8")) {
    breadcrumb(QStringLiteral("UTF-8 BOM detected."));
    if (auto reading = reader.read(Encoding::utf8())) return std::move(*reading);
  } else if (!mark.isEmpty()) {
    // A UTF-16 or UTF-32 mark is the answer, even when the bytes after it
    // are cut off: no other charset reads them as the text they are.
    breadcrumb(QStringLiteral("BOM detected: ") + mark);
    const Encoding marked = Encoding::detected(mark);
    if (auto reading = reader.read(marked)) return std::move(*reading);
    Reading failed;
    failed.encoding = marked.withByteOrderMark(leadingMark(unicodeFamily(mark), data, length));
    failed.decodes = false;
    return failed;
  }
  // 7-bit ISO-2022 text is valid UTF-8 too; its escapes send it on to detection.
  if (reader.isStrictUtf8() && !(reader.isSevenBit() && hasIso2022Escape(data, length))) {
    breadcrumb(QStringLiteral("Short UTF-8 string detected."));
    return *reader.read(Encoding::utf8());
  }
  Reading reading = detectCharset(reader, data, length);
  breadcrumb(QStringLiteral("uchardet detected: ") + reading.encoding.breadcrumbText());
  return reading;
}

// ---- Conversion to UTF-8 bytes --------------------------------------------

std::optional<QByteArray> convertToUtf8(const QByteArray& bytes, const Encoding& from,
                                        std::optional<QByteArray> alreadyConverted) {
  if (from.isUtf8()) return bytes;
  if (alreadyConverted && from.isUnknown()) return alreadyConverted;
  if (from.isUnknown()) return QString::fromLatin1(bytes).toUtf8();
  breadcrumb(QStringLiteral("Using iconv to convert from ") + from.breadcrumbText() +
             QStringLiteral(" to UTF-8 data."));
  if (alreadyConverted) return alreadyConverted;
  const auto* data = bytes.constData();
  const auto length = std::size_t(bytes.size());
  const auto converter = openConverter(from, orderedFamily(familyOf(from), data, length), false, "UTF-8");
  if (!converter) {
    breadcrumb(openFailure(from));
    logFailure(openFailure(from));
    return std::nullopt;
  }
  QByteArray output;
  IconvConverter::Hooks hooks;
  hooks.onBufferFull = [] { breadcrumb(QStringLiteral("Output buffer is full, flushing and continuing")); };
  const auto outcome = converter->convert(data, length, output, hooks);
  if (!outcome.ok()) {
    const QString message = QStringLiteral("Conversion failed with error: ") + QString::number(outcome.error);
    logFailure(message);
    breadcrumb(message);
    return std::nullopt;
  }
  return output;
}

// ---- Decoding with a given encoding ---------------------------------------

std::optional<DecodedText> decodeWith(const QByteArray& bytes, const Encoding& from, bool checkRoundTrip) {
  if (bytes.isEmpty()) return DecodedText{QString(), from.withByteOrderMark(QByteArray())};
  const char* data = bytes.constData();
  const auto length = std::size_t(bytes.size());
  if (from.isUtf8() || from.isUnknown()) {
    const auto reading = Reader(data, length, Want::text).read(from);
    if (!reading) return std::nullopt;
    return DecodedText{reading->text, reading->encoding};
  }
  breadcrumb(QStringLiteral("Using iconv to convert from ") + from.breadcrumbText() +
             QStringLiteral(" to UTF-8 string."));
  const MarkedBytes marked = splitMark(from, data, length);
  const auto decoder = openConverter(from, marked.ordered, false, kHostUtf16);
  if (!decoder) {
    breadcrumb(openFailure(from));
    return std::nullopt;
  }
  if (callingTaskIsCancelled()) return std::nullopt;
  DecodedText result{QString(), from.withByteOrderMark(marked.mark)};
  // A file that is only its mark is an empty text in that encoding.
  if (marked.bodyLength == 0) return result;
  const auto outcome = decodeIntoText(*decoder, marked.body, marked.bodyLength, result.text, passHooks());
  if (outcome.status == IconvConverter::Outcome::Status::cancelled) return std::nullopt;
  if (!outcome.ok()) {
    breadcrumb(QStringLiteral("Ignoring iconv error: ") + QString::number(outcome.error));
    return std::nullopt;
  }
  if (checkRoundTrip) result.encoding = withRoundTripOf(result.encoding, marked, result.text);
  return result;
}

// ---- Encoding text --------------------------------------------------------

std::optional<QByteArray> utf8Of(const QString& text) {
  QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
  QByteArray bytes = encoder.encode(text);
  // An unpaired surrogate has no UTF-8 form.
  if (encoder.hasError()) return std::nullopt;
  return bytes;
}

// The mark written in front of a text: the one its bytes had when the
// encoding was read from bytes, else the one its name gives.
QByteArray markToWrite(const Encoding& to, Family ordered) {
  if (const auto& mark = to.byteOrderMark()) return mark->isEmpty() ? QByteArray() : familyMark(ordered);
  if (to.isUtf8()) return QByteArray();
  return ownMark(converterName(to));
}

// The byte order a text is written in: the name's, else the mark's, else
// big-endian.
Family orderToWrite(const Encoding& to) {
  const Family family = familyOf(to);
  const QByteArray mark = to.byteOrderMark().value_or(QByteArray());
  return orderedFamily(family, mark.constData(), std::size_t(mark.size()));
}

}  // namespace

Encoding encoding(const QByteArray& bytes) {
  return detect(bytes.constData(), std::size_t(bytes.size()), Want::encoding).encoding;
}

std::optional<QByteArray> detectEncodingAndConvertToUTF8(const QByteArray& bytes) {
  Reading reading = detect(bytes.constData(), std::size_t(bytes.size()), Want::utf8Bytes);
  breadcrumb(QStringLiteral("Detected encoding: ") + reading.encoding.breadcrumbText() +
             QStringLiteral(", and converting to UTF8."));
  return convertToUtf8(bytes, reading.encoding, std::move(reading.utf8));
}

std::optional<DecodedText> decodedText(const QByteArray& bytes) {
  Reading reading = detect(bytes.constData(), std::size_t(bytes.size()), Want::text);
  if (!reading.decodes) return std::nullopt;
  return DecodedText{std::move(reading.text), std::move(reading.encoding)};
}

std::optional<DecodedText> decodedText(const QByteArray& bytes, const Encoding& encoding) {
  return decodeWith(bytes, encoding, true);
}

std::optional<QByteArray> convertedToUTF8(const QByteArray& bytes, const Encoding& from) {
  return convertToUtf8(bytes, from, std::nullopt);
}

std::optional<QString> string(const QByteArray& bytes, const Encoding& usingIconvEncoding) {
  auto decoded = decodeWith(bytes, usingIconvEncoding, false);
  if (!decoded) return std::nullopt;
  return std::move(decoded->text);
}

std::optional<QString> string(const QByteArray& bytes) {
  // UTF-8 first; ISO Latin 1 gives every byte a character (none of them a
  // mark), so the rest of the fixed list (ISO Latin 2, Windows-1252, Mac OS
  // Roman) is never reached.
  if (isStrictUtf8(bytes)) return string(bytes, Encoding::utf8());
  return QString::fromLatin1(bytes);
}

std::optional<QByteArray> data(const QString& text, const Encoding& withIconvEncoding) {
  const Encoding& to = withIconvEncoding;
  if (to.isUtf8()) {
    std::optional<QByteArray> utf8 = utf8Of(text);
    if (utf8) utf8->prepend(markToWrite(to, Family::utf8));
    return utf8;
  }
  if (to.isUnknown()) {
    for (const QChar c : text)
      if (c.unicode() > 0xFF) return std::nullopt;
    return text.toLatin1();
  }
  const Family ordered = orderToWrite(to);
  const QByteArray mark = markToWrite(to, ordered);
  // A file that was only its mark is written back as the mark.
  if (text.isEmpty()) return to.byteOrderMark() ? mark : QByteArray();
  breadcrumb(QStringLiteral("Using iconv to convert from ") + to.breadcrumbText() +
             QStringLiteral(" string to UTF-8 data."));
  const auto converter = openConverter(to, ordered, true, kHostUtf16);
  if (!converter) {
    breadcrumb(openFailure(to));
    return std::nullopt;
  }
  if (callingTaskIsCancelled()) return std::nullopt;
  // Written straight after the mark into one buffer, sized at the text's own
  // bytes (which most charsets do not exceed); pages left unwritten are
  // never touched.
  QByteArray output;
  std::size_t produced = 0;
  const IconvConverter::Grow grow = [&](std::size_t kept, std::size_t& capacity) {
    capacity = std::max<std::size_t>(capacity, 64);
    if (kept == 0) {
      output = QByteArray(qsizetype(capacity) + mark.size(), Qt::Uninitialized);
    } else {
      output.resize(qsizetype(capacity) + mark.size());
    }
    std::memcpy(output.data(), mark.constData(), std::size_t(mark.size()));
    return output.data() + mark.size();
  };
  const auto outcome = converter->convert(reinterpret_cast<const char*>(text.constData()),
                                          std::size_t(text.size()) * 2, grow, produced, passHooks());
  if (outcome.status == IconvConverter::Outcome::Status::cancelled) return std::nullopt;
  if (!outcome.ok()) {
    breadcrumb(QStringLiteral("Ignoring error: ") + QString::number(outcome.error));
    return std::nullopt;
  }
  if (outcome.irreversibleCount > 0) {
    breadcrumb(QStringLiteral("Conversion failed"));
    return std::nullopt;
  }
  if (produced == 0) return std::nullopt;
  output.truncate(qsizetype(produced) + mark.size());
  return output;
}

QString dropBOM(const QString& text) {
  // A mark decodes to U+FEFF; any other leading character is text.
  if (text.startsWith(QChar(0xFEFF))) return text.mid(1);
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
