/*
 * Keeps a row of three widgets in step with a shared filter state, in both directions. Typing, the
 * clear button and focus changes of the search field go into the state through its setters, and
 * the state's changed signal then runs refresh, which brings icons, text, visibility and focus in
 * line with the stored values. Since refresh can itself move the focus or close the popover, and
 * so be entered again while it runs, the text, focus and popover steps compare before they act.
 */
#include "GitKit/historyview/filelist/FileListFilter.h"

#include "GitKit/historyview/filelist/FileFilterOptions.h"
#include "GitKit/historyview/filelist/FileListFilterLook.h"
#include "GitKit/historyview/filelist/FileListFilterState.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/Icons.h"
#include "platform/ui/appearance/SystemColors.h"
#include "platform/ui/controls/Popover.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

namespace vantry {

using platform::ui::SystemColor;
using platform::ui::SystemColors;

FileListFilter::FileListFilter(FileListFilterState* state, QWidget* parent)
    : QWidget(parent), m_state(state) {
  auto* layout = new QHBoxLayout(this);
  // The top margin of 1 keeps the child widgets off row 0, where paintEvent draws the separator.
  layout->setContentsMargins(10, 1, 10, 1);
  layout->setSpacing(0);

  m_options = new QToolButton(this);
  m_options->setAutoRaise(true);
  m_options->setIconSize(QSize(18, 18));
  connect(m_options, &QToolButton::clicked, this, &FileListFilter::toggleOptions);
  layout->addWidget(m_options);

  m_search = new QLineEdit(this);
  m_search->setFrame(false);
  m_search->setPlaceholderText(platform::ui::L("file-filter.placeholder", "Filter File Name"));
  m_search->setTextMargins(7, 7, 7, 7);
  m_search->installEventFilter(this);
  // textEdited fires for typing but not for setText, so text that refresh writes into the field
  // does not come back as a new edit.
  connect(m_search, &QLineEdit::textEdited, this,
          [this](const QString& text) { m_state->setFilterText(text); });
  layout->addWidget(m_search, 1);

  m_clear = new QToolButton(this);
  m_clear->setAutoRaise(true);
  m_clear->setIconSize(QSize(14, 14));
  connect(m_clear, &QToolButton::clicked, this, [this] { m_state->reset(); });
  layout->addWidget(m_clear);

  connect(m_state, &FileListFilterState::changed, this, &FileListFilter::refresh);
  // The signal reports later changes; this call takes in the state as it is now. It uses all three
  // widgets and their icon sizes, so it comes last.
  refresh();
}

FileFilterOptions* FileListFilter::options() const {
  return m_popover ? qobject_cast<FileFilterOptions*>(m_popover->content()) : nullptr;
}

void FileListFilter::toggleOptions() {
  if (m_popover) {
    m_popover->close();
    return;
  }
  if (!m_options->isEnabled()) return;
  auto* popover = new platform::ui::Popover(new FileFilterOptions(m_state), this);
  popover->setAttribute(Qt::WA_DeleteOnClose);
  m_popover = popover;
  // The pointer is cleared when the popover announces its closing, without waiting for
  // WA_DeleteOnClose to destroy it. The refresh here therefore finds no popover to close a second
  // time.
  connect(popover, &platform::ui::Popover::willClose, this, [this] {
    m_popover = nullptr;
    refresh();
  });
  popover->showRelativeTo(m_options->rect(), m_options, platform::ui::Popover::Edge::bottom);
}

bool FileListFilter::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_search && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    const bool focused = event->type() == QEvent::FocusIn;
    // When refresh moves the focus to match the flag, the flag already has the new value, and this
    // comparison stops another round of changed and refresh.
    if (m_state->filterHasFocus() != focused) m_state->setFilterHasFocus(focused);
  }
  return QWidget::eventFilter(watched, event);
}

// The separator along the bar's top edge.
void FileListFilter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(SystemColors::color(SystemColor::separator));
  painter.drawLine(0, 0, width(), 0);
}

void FileListFilter::refresh() {
  // setText moves the cursor to the end and drops the undo history, so it runs just when the texts
  // differ. After typing they are equal, which leaves the cursor where the user is editing.
  if (m_search->text() != m_state->filterText()) m_search->setText(m_state->filterText());
  const QIcon symbol = platform::ui::Icons::icon(FileListFilterLook::optionsSymbol(*m_state));
  const QColor colour = FileListFilterLook::optionsColor(*m_state);
  m_options->setIcon(
      QIcon(platform::ui::Icons::tinted(symbol.pixmap(m_options->iconSize(), devicePixelRatioF()), colour)));
  m_options->setEnabled(FileListFilterLook::optionsEnabled(*m_state));
  // Once no extensions are listed the button is disabled, and options left open would have nothing
  // to offer.
  if (!m_options->isEnabled() && m_popover) m_popover->close();
  m_clear->setIcon(
      QIcon(platform::ui::Icons::tinted(platform::ui::Icons::icon(QStringLiteral("xmark.circle.fill"))
                                            .pixmap(m_clear->iconSize(), devicePixelRatioF()),
                                        SystemColors::color(SystemColor::secondaryLabel))));
  m_clear->setVisible(FileListFilterLook::showsClearButton(*m_state));
  // A focus flag set from outside (a menu command) moves the focus.
  if (m_state->filterHasFocus() && !m_search->hasFocus())
    m_search->setFocus(Qt::OtherFocusReason);
  else if (!m_state->filterHasFocus() && m_search->hasFocus())
    m_search->clearFocus();
}

}  // namespace vantry
