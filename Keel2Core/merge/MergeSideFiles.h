#pragma once

#include "Keel2Core/compare/Panes.h"
#include "Utilities/Encoding.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vantry {

// One stage of a conflicted path as its own file: the encoding its bytes
// were decoded from, its text as the merge holds it (no mark, LF line ends)
// and the bytes git's checkout of that stage writes.
struct MergeSideFile {
  Encoding encoding = Encoding::utf8();
  // The text is only ever compared with a merged one, so a digest of it is
  // kept: the whole text would be one more copy of a side for as long as
  // the merge window is open.
  void setText(QString text);
  // Whether `text` is the stage's text without its byte-order marks.
  bool holdsText(QStringView text) const;
  // The bytes of git's checkout; none when that converts the encoding (a
  // working-tree-encoding attribute), which the repository layer does not
  // do: then the text is written in the output encoding instead.
  void setCheckedOut(std::optional<QByteArray> bytes);
  std::optional<QByteArray> checkedOut() const;
  bool hasCheckedOut() const { return m_checkedOut.has_value(); }
  // A symbolic link: the bytes are its target.
  bool isLink = false;

 private:
  static QByteArray digestOf(QStringView text);

  QByteArray m_textDigest;
  // Compressed: they are read only when a save writes a whole side, and
  // kept as they are they would be one more copy of the side for as long
  // as the merge window is open.
  std::optional<QByteArray> m_checkedOut;
};

// The stages of a conflicted path; none for a stage the index lacks, and
// none at all for a merge of texts that are no stages. The base stage is
// kept for a link's merge alone: nothing else writes or compares it.
struct MergeSideFiles {
  SideArray<std::optional<MergeSideFile>> sides;
  std::optional<MergeSideFile> base;

  // Whether ours or theirs is a link: the merge then offers its stages'
  // targets only.
  bool isLink() const {
    return (sides[Side::left] && sides[Side::left]->isLink) ||
           (sides[Side::right] && sides[Side::right]->isLink);
  }
};

}  // namespace vantry
