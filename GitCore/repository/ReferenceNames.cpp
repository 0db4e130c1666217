/*
 * Checks the text of reference names and splits commit messages into subject and body, working on
 * the strings alone. The name check stops at the first rule broken, so the order of the rules
 * decides which message the user sees. The message functions all build on firstParagraphRange, so
 * subject and body meet at the same break and no text falls between them.
 */
#include "GitCore/repository/ReferenceNames.h"

#include <QStringList>
#include <QTextBoundaryFinder>

namespace vantry {

namespace {

RefNameValidation invalid(const QString& message) { return {false, message}; }

bool isIllegalCharacter(char32_t scalar) {
  switch (scalar) {
    case U' ':
    case U'~':
    case U'^':
    case U':':
    case U'?':
    case U'*':
    case U'[':
    case U'\\':
      return true;
    default:
      return false;
  }
}

}  // namespace

RefNameValidation validateRefName(const QString& text) {
  // Only the whole name "@" is refused here; "a@b" passes.
  if (text == QLatin1String("@")) return invalid(QStringLiteral("Invalid ref name."));
  if (text.startsWith(QLatin1Char('/'))) return invalid(QStringLiteral("Cannot start with a slash '/'."));
  if (text.endsWith(QLatin1Char('/'))) return invalid(QStringLiteral("Cannot end with a slash '/'."));
  if (text.endsWith(QLatin1Char('.'))) return invalid(QStringLiteral("Cannot end with a dot '.'"));
  if (text.contains(QLatin1String("@{"))) return invalid(QStringLiteral("Cannot contain the sequence '@{'."));
  if (text.contains(QLatin1String("//"))) return invalid(QStringLiteral("Cannot contain the sequence '//'."));
  // Checked per component, because "feature/.x" and "a.lock/b" break these rules although the text
  // as a whole neither starts with a dot nor ends with ".lock".
  for (const QString& component : text.split(QLatin1Char('/'))) {
    if (component.startsWith(QLatin1Char('.')))
      return invalid(QStringLiteral("Ref name components cannot begin with a dot '.'"));
    if (component.endsWith(QLatin1String(".lock")))
      return invalid(QStringLiteral("Ref name component cannot end with '.lock'"));
  }
  // Reached by names such as "a..b"; "a/..b" has already failed on its second component.
  if (text.contains(QLatin1String(".."))) return invalid(QStringLiteral("Cannot contain '..'."));

  // Walks by grapheme so that the message can show the character as the user sees it, for example
  // a "~" together with a combining accent that follows it.
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  qsizetype start = 0;
  while (start < text.size()) {
    qsizetype end = graphemes.toNextBoundary();
    // Without a usable boundary the rest of the text is taken as one piece, so start always
    // advances and the loop ends.
    if (end < 0 || end <= start) end = text.size();
    const QString character = text.mid(start, end - start);
    // toUcs4 joins surrogate pairs, so the category is that of the full code point.
    for (const char32_t scalar : character.toUcs4()) {
      const QChar::Category category = QChar::category(scalar);
      // Format characters count too: a zero-width joiner (U+200D) is refused. The message gives
      // the code in decimal, so a tab is reported as "\9".
      if (category == QChar::Other_Control || category == QChar::Other_Format)
        return invalid(QStringLiteral("Contains illegal control character: \\") +
                       QString::number(quint32(scalar)));
      if (isIllegalCharacter(scalar))
        return invalid(QStringLiteral("Contains illegal character: ") + character);
    }
    start = end;
  }
  return {true, std::nullopt};
}

std::pair<qsizetype, qsizetype> firstParagraphRange(const QString& message) {
  for (qsizetype i = 0; i < message.size(); ++i) {
    const QChar c = message[i];
    // A carriage return and line feed count as one break: "ab\r\ncd" gives (0, 4), leaving "cd" as
    // the body.
    if (c == QLatin1Char('\r'))
      return {0, i + 1 < message.size() && message[i + 1] == QLatin1Char('\n') ? i + 2 : i + 1};
    if (c == QLatin1Char('\n') || c == QChar(QChar::ParagraphSeparator)) return {0, i + 1};
  }
  // With no break the whole message is the first paragraph; an empty message gives (0, 0).
  return {0, message.size()};
}

QString commitSubject(const QString& message) {
  const auto [location, length] = firstParagraphRange(message);
  return message.mid(location, length).trimmed();
}

std::optional<QString> commitBody(const QString& message) {
  const auto [location, length] = firstParagraphRange(message);
  const qsizetype end = location + length;
  // "Fix\n" ends exactly at its break and has no body, while "Fix\n\nWhy" has the body "\nWhy",
  // blank line included.
  if (end >= message.size()) return std::nullopt;
  return message.mid(end);
}

QString commitMessageOneLine(const QString& message) {
  const std::optional<QString> body = commitBody(message);
  if (!body) return commitSubject(message);
  const QString trimmed = body->trimmed();
  // A body of blank lines alone adds nothing, not even the line feed. "Fix\n\nWhy\n" becomes
  // "Fix\nWhy".
  if (trimmed.isEmpty()) return commitSubject(message);
  return commitSubject(message) + QLatin1Char('\n') + trimmed;
}

}  // namespace vantry
