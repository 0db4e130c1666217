/*
 * Builds a hunk's marker block with zero height and fills frames for it.
 */
#include "GitKit/difftext/HunkBlock.h"

#include <QPainter>

#include <utility>

namespace vantry {

HunkBlock::HunkBlock(std::shared_ptr<const LiteDelta> delta, Hunk hunk, bool hasSiblings)
    : DeltaBlock(std::move(delta)), m_hunk(std::move(hunk)), m_hasSiblings(hasSiblings) {
  setContentWidth(100, ValueType::absolute);
  setHeight(0);
}

void HunkBlock::drawBackground(QPainter& painter, const QRectF& frame) const {
  // Only the brush's colour is taken, so a pattern or gradient is not drawn.
  painter.fillRect(frame, painter.brush().color());
}

}  // namespace vantry
