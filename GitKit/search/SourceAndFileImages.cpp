/*
 * Turns sidebar node kinds, file URLs and commit messages into icons and attributed text. A node
 * kind is first mapped to a symbol name, and the icon is looked up from that name, so both answers
 * agree on which kinds have no picture. Commit text is styled in layers: attributes for the whole
 * string first, then the subject's over them, then the colour of an overlong subject's tail.
 */
#include "GitKit/search/SourceAndFileImages.h"

#include "GitCore/repository/ReferenceNames.h"
#include "GitKit/search/FileIcons.h"
#include "platform/ParagraphStyle.h"
#include "platform/ui/appearance/Icons.h"
#include "platform/ui/text/TextAttributes.h"

#include <QGuiApplication>

#include <algorithm>

namespace vantry {

namespace {

// Changes a copy of the application's font, so the family follows the application while its
// default font stays as it was.
QFont systemFont(double points, bool bold) {
  QFont font = QGuiApplication::font();
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

}  // namespace

std::optional<QString> SourceAndFileImages::sourceListSymbol(SourceListItem::Kind kind, bool dark) {
  using Case = SourceListItem::Kind::Case;
  switch (kind.kindCase()) {
    case Case::everything:
      return QStringLiteral("Everything");
    case Case::branch:
      return QStringLiteral("BranchSymbol");
    case Case::tag:
      return QStringLiteral("tag");
    case Case::remote:
      return dark ? QStringLiteral("cloud.fill") : QStringLiteral("cloud");
    case Case::submodule:
      return QStringLiteral("folder.circle");
    case Case::branchPathComponent:
      return QStringLiteral("folder");
    case Case::group:
    case Case::root:
    case Case::search:
    case Case::detachedHead:
      return std::nullopt;
  }
  // Reached only by a value outside the cases above; without a default label, the compiler can
  // warn when a new case is not handled.
  return std::nullopt;
}

std::optional<QIcon> SourceAndFileImages::sourceListImage(SourceListItem::Kind kind, bool dark) {
  const std::optional<QString> symbol = sourceListSymbol(kind, dark);
  if (!symbol) return std::nullopt;
  return platform::ui::Icons::icon(*symbol);
}

QIcon SourceAndFileImages::fileIconImage(const QUrl& url) {
  return FileIcons::icon(url.toLocalFile(), FileIcons::Fallback::genericItem);
}

platform::AttributedString SourceAndFileImages::commitMessageText(const QString& message,
                                                                  const MessageStyle& style) {
  QString text = message;
  if (style.oneLine) {
    text = commitSubject(message);
    const std::optional<QString> body = commitBody(message);
    // Trimming strips only the ends, so line breaks inside the body stay. Subject "Fix" with body
    // "\nWhy\n" gives "Fix Why"; a blank body adds no trailing space.
    if (body && !body->trimmed().isEmpty()) text += QLatin1Char(' ') + body->trimmed();
  }
  platform::ParagraphStyle paragraph;
  paragraph.lineHeightMultiple = 1.1;
  platform::Attributes attributes;
  attributes.set(platform::ui::fontAttribute(),
                 platform::AttributeValue::make(style.bodyFont.value_or(systemFont(15, false))));
  attributes.set(platform::ui::foregroundColorAttribute(), platform::AttributeValue::make(style.color));
  attributes.set(platform::AttributeKey::paragraphStyle(), platform::AttributeValue::make(paragraph));
  platform::AttributedString result(text, attributes);
  if (message.isEmpty()) return result;

  // The range must index `text`: in one-line mode the subject starts it, otherwise `text` is the
  // message itself.
  const platform::TextRange subject =
      style.oneLine ? platform::TextRange{0, std::min(commitSubject(message).size(), text.size())} : [&] {
        const auto [location, length] = firstParagraphRange(message);
        return platform::TextRange{location, length};
      }();
  // A new style, not a copy of `paragraph`, so the 1.1 line height is not carried into it.
  platform::ParagraphStyle subjectParagraph;
  subjectParagraph.paragraphSpacing = style.subjectSpacing;
  result.addAttribute(platform::AttributeKey::paragraphStyle(),
                      platform::AttributeValue::make(subjectParagraph), subject);
  result.addAttribute(platform::ui::fontAttribute(),
                      platform::AttributeValue::make(style.subjectFont.value_or(systemFont(19, true))),
                      subject);
  // A subject at 0 with length 72 gets the colour on {50, 22}; one of exactly 50 gets none.
  if (style.marksLongSubject && subject.length > kLongSubjectLength) {
    result.addAttribute(platform::ui::foregroundColorAttribute(),
                        platform::AttributeValue::make(style.longSubjectColor),
                        {subject.location + kLongSubjectLength, subject.length - kLongSubjectLength});
  }
  return result;
}

}  // namespace vantry
