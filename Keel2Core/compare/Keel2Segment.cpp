/*
 * Renders a segment as its number and type name for debugging.
 */
#include "Keel2Core/compare/Keel2Segment.h"

namespace vantry {

QString Keel2Segment::debugDescription() const {
  return QString::number(m_index) + QStringLiteral(": ") + segmentTypeName(m_type);
}

}  // namespace vantry
