/*
 * Splits one GnuPG status line into words and reads them from both ends: the keyword and key id
 * from the front, the e-mail from the back, and the name from what is left between.
 */
#include "GitCore/git/CodeSigningKeyInfo.h"

#include <QStringList>

namespace vantry {

namespace {

// Every tab or space separator splits, so runs of them give empty words.
QStringList splitAtWhitespace(const QString& line) {
  QStringList words;
  QString word;
  for (const QChar c : line) {
    if (c == QLatin1Char('\t') || c.category() == QChar::Separator_Space) {
      words << word;
      word.clear();
    } else {
      word += c;
    }
  }
  words << word;
  return words;
}

QString trimmedOfAngleBrackets(const QString& word) {
  auto bracket = [](QChar c) { return c == QLatin1Char('<') || c == QLatin1Char('>'); };
  qsizetype start = 0;
  qsizetype end = word.size();
  while (start < end && bracket(word[start])) ++start;
  while (end > start && bracket(word[end - 1])) --end;
  return word.mid(start, end - start);
}

}  // namespace

std::pair<CodeSigningKeyInfo, bool> CodeSigningKeyInfo::parse(const QString& statusLine) {
  CodeSigningKeyInfo info;
  info.rawOutput = statusLine;
  // Holds at least one word even for an empty line, so taking the keyword needs no check.
  QStringList words = splitAtWhitespace(statusLine);
  const QString keyword = words.takeFirst();
  info.keyID = words.isEmpty() ? QString() : words.takeFirst();
  // What follows the key id of an ERRSIG line is not a user id, so name and email stay unset.
  if (keyword != QLatin1String("ERRSIG") && !words.isEmpty()) {
    const QString& last = words.last();
    if (last.startsWith(QLatin1Char('<')) && last.endsWith(QLatin1Char('>'))) {
      info.email = trimmedOfAngleBrackets(words.takeLast());
    }
    // The empty words keep runs of spaces intact: a name with two spaces in the middle comes back
    // with both.
    info.name = words.join(QLatin1Char(' '));
  }
  return {info, keyword == QLatin1String("GOODSIG")};
}

}  // namespace vantry
