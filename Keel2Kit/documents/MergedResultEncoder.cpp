/*
 * Decides which bytes a merged file gets, and words the refusal when there are none to give. For a
 * MergedText, data tries three answers in order: a link's target, the checkout bytes of a side
 * whose text the result equals, and last a conversion of the joined pieces in the kept side's
 * encoding. The conversion runs through text and the other data overload, which reports the first
 * character that does not fit. encodingNotice repeats the choice between whole side and kept side,
 * so the two must change together.
 */
#include "Keel2Kit/documents/MergedResultEncoder.h"

#include "Utilities/TextEncoding.h"
#include "platform/ui/Localized.h"

#include <QList>

namespace vantry {

namespace {

QString nameOf(const Encoding& encoding) {
  if (encoding.isUtf8()) return QStringLiteral("UTF-8");
  if (encoding.isUnknown()) return QStringLiteral("ISO-8859-1");
  return encoding.name();
}

// Whether the first `length` units of `text` can be written; `length`
// never splits a surrogate pair.
bool fits(const QString& text, qsizetype length, const Encoding& encoding) {
  return data(text.first(length), encoding).has_value();
}

// The index just past the character at `position`, which must lie inside the text. A high
// surrogate takes the unit after it along; one that ends the text counts as a single unit.
qsizetype codePointEnd(const QString& text, qsizetype position) {
  return position + (text.at(position).isHighSurrogate() && position + 1 < text.size() ? 2 : 1);
}

// The first character that cannot be written: the longest prefix that
// converts is found by halving (a prefix that fails fails when longer too),
// so the text is converted a few dozen times, not once per character.
qsizetype firstUnfitCharacter(const QString& text, const Encoding& encoding) {
  // Expects a text that has already failed to convert. With "ab€d" in ISO-8859-1 the bounds start
  // at 0 and 4; "ab" fits, so good is 2; "ab€" fails, so bad is 3; no character end lies between
  // them, and 2 is the answer.
  qsizetype good = 0;  // a prefix known to fit
  qsizetype bad = text.size();
  while (true) {
    qsizetype middle = good + (bad - good) / 2;
    // A cut between the halves of a pair would make a good character look unwritable, so the cut
    // moves back before the pair.
    if (middle > good && text.at(middle - 1).isHighSurrogate()) --middle;
    // Moving back or rounding down can land on `good` again; going one whole character forward
    // keeps the loop advancing.
    if (middle <= good) middle = codePointEnd(text, good);
    if (middle >= bad) return good;
    if (fits(text, middle, encoding)) {
      good = middle;
    } else {
      bad = middle;
    }
  }
}

}  // namespace

MergedResultFormat MergedResultFormat::of(const QString& fileText, const Encoding& encoding) {
  MergedResultFormat format;
  format.encoding = encoding;
  const qsizetype firstLineFeed = fileText.indexOf(QLatin1Char('\n'));
  // Only the first line feed decides, so "a\r\nb\n" counts as CR LF. A line feed at index 0 has
  // nothing before it, hence the test for more than 0.
  format.isCRLF = firstLineFeed > 0 && fileText.at(firstLineFeed - 1) == QLatin1Char('\r');
  format.endsWithNewline = fileText.isEmpty() || fileText.endsWith(QLatin1Char('\n'));
  return format;
}

namespace {

using platform::ui::L;

QString reasonFor(MergedResultError::Kind kind, const QString& encodingName, const QString& character,
                  qsizetype line) {
  switch (kind) {
    case MergedResultError::Kind::unencodableCharacter: {
      const char32_t codePoint = character.isEmpty() ? 0 : character.toUcs4().value(0);
      // Pads to at least four hex digits, so that é reads U+00E9; longer code points keep all
      // their digits.
      const QString code = QStringLiteral("U+%1").arg(quint32(codePoint), 4, 16, QLatin1Char('0')).toUpper();
      return L("merge.save.unencodable",
               "The character \u201C%1\u201D (%2) on line %3 has no form in %4. Remove it or replace it, "
               "then save again.")
          .arg(character, code)
          .arg(line)
          .arg(encodingName);
    }
    case MergedResultError::Kind::unusableEncoding:
      return L("merge.save.unusable-encoding", "Text cannot be written in %1 on this system.")
          .arg(encodingName);
    case MergedResultError::Kind::encodingDoesNotRoundTrip:
      return L("merge.save.changes-bytes",
               "Writing the file in %1 would change bytes that were not edited, because the file's bytes do "
               "not come back from its text.")
          .arg(encodingName);
    case MergedResultError::Kind::noMergedResult:
      return L("merge.save.no-result.reason", "The merge has not been loaded.");
    case MergedResultError::Kind::notALinkTarget:
      return L("merge.save.link-target.reason",
               "A symbolic link's merge takes the target of one of its sides. Choose the left or the right "
               "side, then save again.");
  }
  return {};
}

QString messageFor(MergedResultError::Kind kind, const QString& encodingName) {
  // This kind and the next are thrown with an empty encoding name, so their messages must not
  // mention one.
  if (kind == MergedResultError::Kind::noMergedResult) {
    return L("merge.save.no-result", "The merged file could not be saved.");
  }
  if (kind == MergedResultError::Kind::notALinkTarget) {
    return L("merge.save.link-target", "The merged link could not be saved.");
  }
  return L("merge.save.failed", "The merged file could not be saved in %1.").arg(encodingName);
}

}  // namespace

// The base class is built before the members, so both texts are made from the names before the
// moves below empty them.
MergedResultError::MergedResultError(Kind kind, QString encodingName, QString character, qsizetype line)
    : DocumentError(messageFor(kind, encodingName), reasonFor(kind, encodingName, character, line)),
      m_kind(kind),
      m_encodingName(std::move(encodingName)),
      m_character(std::move(character)),
      m_line(line) {}

QString MergedResultEncoder::text(const std::vector<QString>& segmentTexts,
                                  const MergedResultFormat& format) {
  QString joined;
  for (const QString& piece : segmentTexts) joined += piece;
  // The marks go before the line end is looked at; one standing after the last LF would otherwise
  // hide it.
  joined.remove(QChar(0xFEFF));
  if (!format.endsWithNewline && joined.endsWith(QLatin1Char('\n'))) {
    // Drops one line end and no more: "a\n\n" becomes "a\n", since the blank line before it
    // belongs to the text.
    joined.chop(joined.endsWith(QStringLiteral("\r\n")) ? 2 : 1);
  }
  if (!format.isCRLF) return joined;
  QString crlf;
  crlf.reserve(joined.size() + joined.size() / 16);
  for (qsizetype i = 0; i < joined.size(); ++i) {
    const QChar c = joined.at(i);
    // Adds a CR only where none stands, so "a\nb\r\nc" becomes "a\r\nb\r\nc" and no CR is doubled.
    if (c == QLatin1Char('\n') && (i == 0 || joined.at(i - 1) != QLatin1Char('\r')))
      crlf += QLatin1Char('\r');
    crlf += c;
  }
  return crlf;
}

QByteArray MergedResultEncoder::data(const std::vector<QString>& segmentTexts,
                                     const MergedResultFormat& format, bool acceptsChangedBytes) {
  const QString name = nameOf(format.encoding);
  // Asked before any conversion: text that converts without trouble can still give other bytes
  // than the file had, and only the caller can accept that.
  if (!format.encoding.roundTrips() && !acceptsChangedBytes) {
    throw MergedResultError(MergedResultError::Kind::encodingDoesNotRoundTrip, name);
  }
  const QString result = text(segmentTexts, format);
  if (std::optional<QByteArray> bytes = vantry::data(result, format.encoding)) return *bytes;
  // A single space tells an encoding that can write nothing from a text with one bad character;
  // without this test the search below would blame the first character.
  if (!vantry::data(QStringLiteral(" "), format.encoding)) {
    throw MergedResultError(MergedResultError::Kind::unusableEncoding, name);
  }
  const qsizetype at = firstUnfitCharacter(result, format.encoding);
  const QString character = result.mid(at, codePointEnd(result, at) - at);
  // Counts the line feeds before the character. A CR LF holds one of them, so both kinds of line
  // end give the same line number.
  const qsizetype line = result.first(at).count(QLatin1Char('\n')) + 1;
  throw MergedResultError(MergedResultError::Kind::unencodableCharacter, name, character, line);
}

namespace {

// The merged text as it compares with a side's: LF line ends, no mark.
QString comparable(const MergedText& merged) {
  // The default format leaves isCRLF false, so no CR is added; only the final line end follows the
  // merged text.
  MergedResultFormat format;
  format.endsWithNewline = merged.endsWithNewline;
  return MergedResultEncoder::text(merged.pieces, format);
}

bool sameEncoding(const Encoding& a, const Encoding& b) {
  // A missing mark and an empty one count as the same.
  const auto mark = [](const Encoding& e) { return e.byteOrderMark().value_or(QByteArray()); };
  return a == b && mark(a) == mark(b);
}

// The stage whose target a link's merged text is; an untouched conflict
// keeps ours, as git leaves it in the work tree.
QByteArray linkTarget(const MergedText& merged, const MergeSideFiles& files) {
  const auto targetOf = [](const std::optional<MergeSideFile>& file) -> std::optional<QByteArray> {
    return file ? file->checkedOut() : std::nullopt;
  };
  // An untouched conflict has no single text to compare, so the first side with known checkout
  // bytes gives the target. With none, control falls through to the throw.
  if (merged.hasUntouchedConflict) {
    for (const Side side : kSides)
      if (const std::optional<QByteArray> target = targetOf(files.sides[side])) return *target;
  } else {
    const QString text = comparable(merged);
    // A link's path seldom ends in a line end, but an edited pane may: "../lib/a\n" also matches
    // the target "../lib/a". The exact text is tried first, for a target that does end in one.
    const bool typedLineEnd = text.endsWith(QLatin1Char('\n'));
    for (const std::optional<MergeSideFile>* file :
         {&files.sides[Side::left], &files.sides[Side::right], &files.base}) {
      if (!*file || !(*file)->hasCheckedOut()) continue;
      if ((*file)->holdsText(text) || (typedLineEnd && (*file)->holdsText(QStringView(text).chopped(1))))
        return *(*file)->checkedOut();
    }
  }
  throw MergedResultError(MergedResultError::Kind::notALinkTarget, QString());
}

}  // namespace

std::optional<Side> MergedResultEncoder::wholeSide(const MergedText& merged, const MergeSideFiles& files) {
  const QString text = comparable(merged);
  // Where the sides' texts agree their bytes may not: the side kept is meant.
  const Side kept = keptSide(merged);
  // A returned side always has its checkout bytes, which lets data() dereference them unasked.
  // Links are passed over here because linkTarget handles them.
  for (const Side side : {kept, kept == Side::left ? Side::right : Side::left}) {
    const std::optional<MergeSideFile>& file = files.sides[side];
    if (file && file->hasCheckedOut() && !file->isLink && file->holdsText(text)) return side;
  }
  return std::nullopt;
}

Side MergedResultEncoder::keptSide(const MergedText& merged) {
  const auto& kept = merged.keptLines;
  // Kept lines decide first. With 10 kept from each side, and 2 lines chosen from the left against
  // 5 from the right, the answer is right; a tie there as well gives left.
  if (kept[Side::left] != kept[Side::right])
    return kept[Side::right] > kept[Side::left] ? Side::right : Side::left;
  return merged.chosenLines[Side::right] > merged.chosenLines[Side::left] ? Side::right : Side::left;
}

Encoding MergedResultEncoder::encoding(const MergedText& merged, const MergeSideFiles& files,
                                       const Encoding& fallback) {
  const Side kept = keptSide(merged);
  const Side other = kept == Side::left ? Side::right : Side::left;
  // A side can be absent, as when one branch deleted the file; the side that exists then gives the
  // encoding before the fallback does.
  if (files.sides[kept]) return files.sides[kept]->encoding;
  if (files.sides[other]) return files.sides[other]->encoding;
  return fallback;
}

QByteArray MergedResultEncoder::data(const MergedText& merged, const MergeSideFiles& files,
                                     MergedResultFormat format, bool acceptsChangedBytes) {
  // Links come first because their bytes are a path: converting them or changing their line ends
  // would make them lead elsewhere.
  if (files.isLink()) return linkTarget(merged, files);
  if (const std::optional<Side> side = wholeSide(merged, files)) return *files.sides[*side]->checkedOut();
  // `format` is a copy, so replacing its encoding and final line end does not reach the caller.
  format.encoding = encoding(merged, files, format.encoding);
  format.endsWithNewline = merged.endsWithNewline;
  return data(merged.pieces, format, acceptsChangedBytes);
}

QString MergedResultEncoder::displayName(const Encoding& encoding) {
  const QString name = nameOf(encoding);
  const std::optional<QByteArray>& mark = encoding.byteOrderMark();
  if (!mark || mark->isEmpty()) return name;
  return L("merge.encoding.with-mark", "%1 with a byte-order mark").arg(name);
}

bool MergedResultEncoder::sidesDiffer(const MergeSideFiles& files) {
  const std::optional<MergeSideFile>& left = files.sides[Side::left];
  const std::optional<MergeSideFile>& right = files.sides[Side::right];
  return left && right && !files.isLink() && !sameEncoding(left->encoding, right->encoding);
}

std::optional<QString> MergedResultEncoder::encodingNotice(const MergedText& merged,
                                                           const MergeSideFiles& files,
                                                           const Encoding& fallback) {
  // Also guards the two dereferences below, as it is true only when both sides are present.
  if (!sidesDiffer(files)) return std::nullopt;
  const MergeSideFile& left = *files.sides[Side::left];
  const MergeSideFile& right = *files.sides[Side::right];
  const std::optional<Side> whole = wholeSide(merged, files);
  // A whole side is written as its own bytes, so its own encoding is named even when keptSide
  // would pick the other.
  const Encoding saved = whole ? files.sides[*whole]->encoding : encoding(merged, files, fallback);
  return L("merge.encoding.sides-differ",
           "The sides are in different encodings: %1 on the left, %2 on the right. Saving writes %3, the "
           "encoding of the side you keep most of.")
      .arg(displayName(left.encoding), displayName(right.encoding), displayName(saved));
}

}  // namespace vantry
