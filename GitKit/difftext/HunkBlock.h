#pragma once

#include "GitCore/diff/Hunk.h"
#include "GitKit/difftext/DeltaBlock.h"

#include <QRectF>

#include <optional>

class QPainter;

namespace vantry {

// The marker paragraph before a hunk's lines. The lines themselves lie
// outside the block, so they lay out at full width; `characterLength` is
// the UTF-16 length of those lines, absent until the builder sets it.
class HunkBlock : public DeltaBlock {
 public:
  HunkBlock(std::shared_ptr<const LiteDelta> delta, Hunk hunk, bool hasSiblings);

  const Hunk& hunk() const { return m_hunk; }
  // Whether the delta's patch has two or more hunks.
  bool hasSiblings() const { return m_hasSiblings; }
  std::optional<qsizetype> characterLength() const { return m_characterLength; }
  void setCharacterLength(qsizetype length) { m_characterLength = length; }

  // Fills `frame` with the painter's current brush colour in its current
  // composition mode; the block has no colour of its own. Main thread.
  void drawBackground(QPainter& painter, const QRectF& frame) const;

 private:
  Hunk m_hunk;
  bool m_hasSiblings;
  std::optional<qsizetype> m_characterLength;
};

}  // namespace vantry
