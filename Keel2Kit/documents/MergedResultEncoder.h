#pragma once

#include "Utilities/Encoding.h"
#include "platform/ui/document/DocumentError.h"

#include <QByteArray>
#include <QString>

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
};

}  // namespace vantry
