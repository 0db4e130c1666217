/*
 * Shows one file's icon, name, mark and folder from a stored record. The constructor builds the
 * fixed layout once; refresh() then fills in everything that depends on the record or the
 * appearance, and runs again when setState brings a different record or the palette changes.
 */
#include "app/repository/ConflictRowHeader.h"

#include "GitKit/difftext/FileIcon.h"
#include "app/repository/ConflictListStyle.h"
#include "app/repository/ConflictListSymbol.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QDir>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vantry {

using platform::ui::SystemColor;
using platform::ui::SystemColors;

namespace {

// The shadow's opacity under the file icon.
constexpr double kIconShadowOpacity = 0.33;

// QDir::filePath joins relative paths only; an absolute one comes back unchanged.
QString filePath(const QUrl& repoURL, const QString& relativePath) {
  return QDir(repoURL.toLocalFile()).filePath(relativePath);
}

}  // namespace

// The mark's size is the ascent of its font, measured once here, so that the triangle is about as
// tall as text of kMarkPoints.
ConflictRowHeader::ConflictRowHeader(QUrl repoURL, ConflictedFileSelectionState state, QWidget* parent)
    : QWidget(parent),
      m_repoURL(std::move(repoURL)),
      m_state(std::move(state)),
      m_icon(new QLabel(this)),
      m_name(new QLabel(this)),
      m_conflictMark(
          new ConflictListSymbol(QFontMetrics(conflictListFont(kMarkPoints, QFont::Black)).ascent(), this)),
      m_deletedMark(new QLabel(this)),
      m_folder(new QLabel(this)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  m_icon->setFixedSize(kIconSize, kIconSize);
  m_icon->setAlignment(Qt::AlignCenter);
  row->addWidget(m_icon, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  auto* nameLine = new QHBoxLayout;
  // File names may contain markup characters; plain text keeps the label from reading them as rich
  // text.
  m_name->setTextFormat(Qt::PlainText);
  m_name->setFont(conflictListFont(kNamePoints, QFont::Bold));
  nameLine->addWidget(m_name);
  nameLine->addWidget(m_conflictMark, 0, Qt::AlignVCenter);
  nameLine->addWidget(m_deletedMark, 0, Qt::AlignVCenter);
  nameLine->addStretch();
  texts->addLayout(nameLine);
  m_folder->setTextFormat(Qt::PlainText);
  m_folder->setFont(conflictListFont(ConflictListTextStyle::title3));
  texts->addWidget(m_folder);
  row->addLayout(texts, 1);
  refresh();
}

QString ConflictRowHeader::fileName(const QUrl& repoURL, const QString& relativePath) {
  const QString path = filePath(repoURL, relativePath);
  return path.section(QLatin1Char('/'), -1);
}

QString ConflictRowHeader::folder(const QString& relativePath) {
  // Empty parts are skipped, so "src//ui/a.txt" gives "src/ui", and "a.txt" gives an empty string.
  QStringList components = relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (!components.isEmpty()) components.removeLast();
  return components.join(QLatin1Char('/'));
}

ConflictRowHeader::Mark ConflictRowHeader::markFor(const ConflictedFileSelectionState& state) {
  // Being unresolved comes first: a deleted file still in conflict shows the conflict mark, not
  // the minus.
  if (!state.isResolved) return Mark::conflict;
  return state.type == DeltaType::deleted ? Mark::deleted : Mark::none;
}

void ConflictRowHeader::setState(const ConflictedFileSelectionState& state) {
  // An equal record is dropped, which saves looking up the icon and drawing its shadow again.
  if (state == m_state) return;
  m_state = state;
  refresh();
}

void ConflictRowHeader::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The label palettes hold fixed colours, so a change of appearance has to set them anew.
  // refresh() sets palettes on the child labels only, so it does not trigger this event again.
  if (event->type() == QEvent::PaletteChange) refresh();
}

void ConflictRowHeader::refresh() {
  const QString path = filePath(m_repoURL, m_state.relativePath);
  // The icon is asked for at 46 pixels, 2 less than the label's square, before the shadow is
  // added.
  m_icon->setPixmap(withShadow(fileIcon(path).pixmap(kIconSize - 2, kIconSize - 2), kIconShadowOpacity));
  m_name->setText(fileName(m_repoURL, m_state.relativePath));
  m_folder->setText(folder(m_state.relativePath));
  QPalette secondary = m_folder->palette();
  secondary.setColor(QPalette::WindowText, SystemColors::color(SystemColor::secondaryLabel));
  m_folder->setPalette(secondary);

  // Both marks sit in the same line beside the name, and at most one is visible.
  const Mark shown = mark();
  m_conflictMark->setVisible(shown == Mark::conflict);
  m_conflictMark->setHighlighted(false);
  m_deletedMark->setVisible(shown == Mark::deleted);
  // The symbol set has no minus: the minus sign in the mark's font.
  m_deletedMark->setFont(conflictListFont(kMarkPoints, QFont::Black));
  QPalette red = m_deletedMark->palette();
  red.setColor(QPalette::WindowText, SystemColors::color(SystemColor::systemRed));
  m_deletedMark->setPalette(red);
  m_deletedMark->setText(QStringLiteral("\u2212"));
}

}  // namespace vantry
