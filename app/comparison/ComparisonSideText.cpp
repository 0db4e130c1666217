/*
 * Settles what one side holds by a chain of early returns, from no entry through a clipping's text
 * and the ways a file can fail to the decoded text.
 */
#include "app/comparison/ComparisonSideText.h"

#include "Utilities/TextEncoding.h"
#include "platform/ui/Localized.h"

#include <QFile>
#include <QFileInfo>

namespace vantry::app {

SideText readSideText(const std::optional<ShelfEntry>& entry) {
  using platform::ui::L;
  if (!entry) return std::monostate{};
  if (const std::optional<QString> clipping = entry->text()) return *clipping;
  // From here on the entry's URL is dereferenced unchecked: an entry without text must have one.
  const QString path = entry->url()->toLocalFile();
  const QString name = entry->url()->fileName();
  if (QFileInfo(path).isDir())
    return SideReadFailure{name, L("comparison.side.folder", "It is a folder, not a file.")};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return SideReadFailure{name,
                           L("comparison.side.unreadable", "It cannot be read: %1").arg(file.errorString())};
  const QByteArray bytes = file.readAll();
  // readAll() reports no failure itself and may return only the bytes read so far; without this
  // check a broken read would be compared as a shorter file.
  if (file.error() != QFileDevice::NoError)
    return SideReadFailure{name,
                           L("comparison.side.unreadable", "It cannot be read: %1").arg(file.errorString())};
  const std::optional<QString> text = string(bytes, encoding(bytes));
  if (!text)
    return SideReadFailure{
        name, L("comparison.side.undecodable", "Its bytes cannot be read as text in any encoding.")};
  return *text;
}

}  // namespace vantry::app
