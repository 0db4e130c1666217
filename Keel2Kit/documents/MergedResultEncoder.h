#pragma once

#include "Keel2Kit/model/MergedResult.h"
#include "Utilities/Encoding.h"
#include "platform/ui/document/DocumentError.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace vantry {

// How the merged file is written: the file's encoding (with the mark its
// bytes had) and its line endings. The merge engine ends every line with a
// plain LF, the last one too, so what the file had is kept here.
struct MergedResultFormat {
  Encoding encoding = Encoding::utf8();
  bool isCRLF = false;
  // Whether the file's last line ended with a line end; an empty file counts
  // as ending with one.
  bool endsWithNewline = true;

  // The line endings of a file's decoded text: CR LF when its first line
  // end is one.
  static MergedResultFormat of(const QString& fileText, const Encoding& encoding);
};

// A merged result that cannot be written as asked, worded for the user: a
// document whose save throws it presents it and stays edited.
class MergedResultError : public platform::ui::DocumentError {
 public:
  enum class Kind {
    // A character has no form in the file's encoding.
    unencodableCharacter,
    // Nothing at all can be written in the encoding.
    unusableEncoding,
    // Writing the text in its encoding does not give the bytes it was read
    // from; the user has to agree first.
    encodingDoesNotRoundTrip,
    // There is no merged text to write (no middle pane is loaded); writing
    // nothing would empty the file.
    noMergedResult,
    // A link's merge holds a text that is no stage's target.
    notALinkTarget,
  };

  MergedResultError(Kind kind, QString encodingName, QString character = {}, qsizetype line = 0);

  Kind kind() const { return m_kind; }
  const QString& encodingName() const { return m_encodingName; }
  // The first character that does not fit, and its 1-based line.
  const QString& character() const { return m_character; }
  qsizetype line() const { return m_line; }

 private:
  Kind m_kind;
  QString m_encodingName;
  QString m_character;
  qsizetype m_line;
};

// Turns the merged text, as the middle pane's segment texts, into the bytes
// of the merged file: every U+FEFF taken out, the pieces joined, a final
// line end dropped when the file had none, LF written as CR LF for a CR LF
// file (a CR LF already in the text stays one), and the whole converted in
// one pass, so that a mark is written once and nothing is dropped.
class MergedResultEncoder {
 public:
  // Throws MergedResultError; with `acceptsChangedBytes` an encoding that
  // does not round-trip is written all the same.
  static QByteArray data(const std::vector<QString>& segmentTexts, const MergedResultFormat& format,
                         bool acceptsChangedBytes = false);

  // The text before conversion.
  static QString text(const std::vector<QString>& segmentTexts, const MergedResultFormat& format);

  // The merged file of a conflicted path's stages. A link's merge is the
  // target of the stage it holds (ours for an untouched conflict, as git
  // leaves it). A text that is wholly one side's is that side's bytes as
  // git's checkout of it writes them; any other text is written in the
  // encoding of the side it keeps most lines of (`format` gives the line
  // endings, and the encoding when no side is known). Throws
  // MergedResultError.
  static QByteArray data(const MergedText& merged, const MergeSideFiles& files, MergedResultFormat format,
                         bool acceptsChangedBytes = false);
  // The side whose text the merged text is, the kept side first; none for
  // a mixed or edited text, or a side whose checkout bytes are not known.
  static std::optional<Side> wholeSide(const MergedText& merged, const MergeSideFiles& files);
  // The side the merged text keeps more lines of; on a tie the one more
  // lines were chosen from, then left.
  static Side keptSide(const MergedText& merged);
  // The encoding a text (not a whole side) is written in.
  static Encoding encoding(const MergedText& merged, const MergeSideFiles& files, const Encoding& fallback);
  // Whether both sides are files whose encodings (or marks) differ.
  static bool sidesDiffer(const MergeSideFiles& files);
  // What the user is told when the sides' encodings differ: both, and the
  // one a save writes now; none when they agree or a side is missing.
  static std::optional<QString> encodingNotice(const MergedText& merged, const MergeSideFiles& files,
                                               const Encoding& fallback);
  // An encoding as the user reads its name.
  static QString displayName(const Encoding& encoding);
};

}  // namespace vantry
