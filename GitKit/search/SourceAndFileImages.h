#pragma once

#include "GitCore/repository/SourceListItem.h"
#include "platform/AttributedString.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>
#include <QUrl>

#include <optional>

namespace vantry {

// Small shared pictures and texts of the repository interface: the icon of
// each kind of sidebar node, the icon of a file in lists, and the styled
// text of a commit message. Main thread only.
class SourceAndFileImages {
 public:
  static constexpr qsizetype kLongSubjectLength = 50;

  // None for groups, the root, the search node and a detached HEAD. A
  // remote's symbol follows the appearance at each call (`dark`).
  static std::optional<QIcon> sourceListImage(SourceListItem::Kind kind, bool dark);
  // The symbol name behind sourceListImage().
  static std::optional<QString> sourceListSymbol(SourceListItem::Kind kind, bool dark);

  // The file's own icon when it exists, else its extension's type's, else
  // a generic item's.
  static QIcon fileIconImage(const QUrl& url);

  struct MessageStyle {
    bool oneLine = false;
    std::optional<QFont> subjectFont;  // none: the system font, 19 points, bold
    std::optional<QFont> bodyFont;     // none: the system font, 15 points
    QColor color;
    double subjectSpacing = 0;  // after the subject's paragraph, in points
    // Colour the subject past its 50th character as too long.
    bool marksLongSubject = false;
    QColor longSubjectColor;
  };
  // The message (in one-line mode its subject and body joined by a space)
  // in the body font with 1.1 line height, the subject in the subject font
  // with its own paragraph spacing.
  static platform::AttributedString commitMessageText(const QString& message, const MessageStyle& style);
};

}  // namespace vantry
