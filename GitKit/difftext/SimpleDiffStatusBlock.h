#pragma once

#include "platform/AttributedString.h"
#include "platform/TextBlock.h"

#include <QFont>

#include <optional>

namespace vantry {

// A one-line status of a delta (renamed, mode changed, untracked,
// unreadable, binary), shown by the status view laid over it: 100 points
// wide, 10 high, with 10 points of padding.
class SimpleDiffStatusBlock : public platform::TextBlock {
 public:
  SimpleDiffStatusBlock();

  // The line the status view shows; its parts carry only a font. None for
  // a block that has nothing to say. Main thread.
  virtual std::optional<platform::AttributedString> statusText() const;

  // The lead-in of a status line: the system font of 14 points, medium,
  // lower case as small capitals. Made once.
  static const QFont& smallCapsStatusFont();
  // The rest of a status line: the system font of 14 points, medium.
  static QFont mediumStatusFont();

 protected:
  // `lead` in the small-capitals font followed by `rest` in the medium one;
  // an empty `rest` adds nothing.
  static platform::AttributedString statusLine(const QString& lead, const QString& rest = QString());
};

}  // namespace vantry
