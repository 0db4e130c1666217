#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace vantry {

// Whether `text` may name a git reference, and when not, why (one English
// sentence). Pure text checks; nothing is looked up.
struct RefNameValidation {
  bool isValid;
  std::optional<QString> message;
};
RefNameValidation validateRefName(const QString& text);
inline bool isValidRefName(const QString& text) { return validateRefName(text).isValid; }
inline std::optional<QString> refNameValidationMessage(const QString& text) {
  return validateRefName(text).message;
}

// A commit message's first paragraph (through its first line break, which
// it includes), as (location, length) in UTF-16 units.
std::pair<qsizetype, qsizetype> firstParagraphRange(const QString& message);
// The first paragraph, trimmed.
QString commitSubject(const QString& message);
// Everything after the first paragraph, untrimmed; none when there is
// nothing after it.
std::optional<QString> commitBody(const QString& message);
// The subject, and when the body is not blank, a line feed and the trimmed
// body.
QString commitMessageOneLine(const QString& message);

}  // namespace vantry
