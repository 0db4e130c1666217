#pragma once

#include "GitKit/difftext/DeltaBlock.h"

#include <QFont>

namespace vantry {

// Height of a file's header row, in points: the header paragraph's line
// height, the header block's height and the header views all use it.
inline constexpr double kFileTableBlockHeight = 75;

// The header row of one delta's text, under the file header view.
// `characterLength` is how far the delta's text reaches from the header on
// (UTF-16 units, header included): 0 until the builder has the whole text.
class FileTableBlock : public DeltaBlock {
 public:
  explicit FileTableBlock(std::shared_ptr<const LiteDelta> delta);
  // The same for a delta with its patch, which the header reads too (why
  // its patch could not be made).
  explicit FileTableBlock(std::shared_ptr<const Delta> delta);

  qsizetype characterLength() const { return m_characterLength; }
  void setCharacterLength(qsizetype length) { m_characterLength = length; }
  // The system font, 14 points, bold.
  const QFont& font() const { return m_font; }

 private:
  qsizetype m_characterLength = 0;
  QFont m_font;
};

}  // namespace vantry
