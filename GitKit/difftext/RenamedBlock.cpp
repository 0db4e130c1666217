/*
 * Holds the two paths of a rename and builds its status line from them through the base class's
 * statusLine(), with only the lead-in in small capitals.
 */
#include "GitKit/difftext/RenamedBlock.h"

#include <utility>

namespace vantry {

RenamedBlock::RenamedBlock(QString sourcePath, QString destinationPath)
    : m_sourcePath(std::move(sourcePath)), m_destinationPath(std::move(destinationPath)) {}

std::optional<platform::AttributedString> RenamedBlock::statusText() const {
  return statusLine(QStringLiteral("renamed: "),
                    m_sourcePath + QStringLiteral(" \u2192 ") + m_destinationPath);
}

}  // namespace vantry
