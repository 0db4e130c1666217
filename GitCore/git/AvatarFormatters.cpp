/*
 * Turns names into initials and dates into text for avatars. A name is cut into words, from which
 * the abbreviation takes the outer two.
 */
#include "GitCore/git/AvatarFormatters.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace vantry {

namespace {

// Cuts at a grapheme boundary, so a letter with a combining accent or a surrogate pair stays
// whole.
QString firstCharacter(const QString& word) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
  const qsizetype end = finder.toNextBoundary();
  return word.left(end > 0 ? end : 1);
}

}  // namespace

std::optional<PersonNameComponents> PersonNameFormatter::components(const QString& name) const {
  static const QRegularExpression separators(QStringLiteral("\\s+"));
  const QStringList words = name.split(separators, Qt::SkipEmptyParts);
  if (words.isEmpty()) return std::nullopt;
  return PersonNameComponents{words};
}

QString PersonNameFormatter::abbreviated(const PersonNameComponents& components) const {
  if (components.words.isEmpty()) return QString();
  QString initials = firstCharacter(components.words.first());
  // A single word gives one initial, not the same one twice: "Ada" becomes "A".
  if (components.words.size() > 1) initials += firstCharacter(components.words.last());
  return QLocale().toUpper(initials);
}

QString AvatarDateFormatter::string(const QDateTime& date) const {
  const QLocale locale;
  const QDateTime local = date.toLocalTime();
  // The date follows the locale's long format; the time pattern is fixed to 24 hours.
  return locale.toString(local.date(), QLocale::LongFormat) + QLatin1Char(' ') +
         locale.toString(local.time(), QStringLiteral("HH:mm:ss"));
}

const AvatarFormatters& AvatarFormatters::shared() {
  // Never deleted, so the reference stays valid even for code that runs during static destruction.
  static const AvatarFormatters* const formatters = new AvatarFormatters();
  return *formatters;
}

QString AvatarFormatters::initials(const std::optional<QString>& name) const {
  if (!name) return QString();
  const std::optional<PersonNameComponents> parsed = m_nameFormatter.components(*name);
  return parsed ? m_nameFormatter.abbreviated(*parsed) : QString();
}

}  // namespace vantry
