/*
 * Shows the controls that resolve one conflicted file: a button and an arrow for each side, and
 * below them either a hint or the main button. What is shown follows from the file's record,
 * whether its row is active and whether the list has the focus. refresh() derives it all from
 * these, and runs after construction, setState() and a palette change. The main button and the
 * Return and Enter shortcuts lead to resolve(), which passes the record to the list model.
 */
#include "app/repository/ConflictButtonBoard.h"

#include "app/repository/ConflictListModel.h"
#include "app/repository/ConflictListStyle.h"
#include "app/repository/ConflictSideButton.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace vantry {

using platform::ui::L;
using platform::ui::SystemColor;
using platform::ui::SystemColors;

namespace {

// The arrow of a side that is not selected gets half the opacity of the secondary colour: an alpha
// of 0.5 becomes 0.25.
QColor arrowColour(bool emphasized) {
  if (emphasized) return SystemColors::color(SystemColor::label);
  QColor dimmed = SystemColors::color(SystemColor::secondaryLabel);
  dimmed.setAlphaF(dimmed.alphaF() * 0.5);
  return dimmed;
}

}  // namespace

ConflictButtonBoard::ConflictButtonBoard(std::shared_ptr<ConflictListModel> listModel,
                                         ConflictedFileSelectionState record, QWidget* parent)
    : QWidget(parent),
      m_listModel(listModel),
      m_record(record),
      m_ours(new ConflictSideButton(ConflictSideButton::ConflictSide::ours, listModel, record, this)),
      m_leftArrow(new QLabel(this)),
      m_rightArrow(new QLabel(this)),
      m_theirs(new ConflictSideButton(ConflictSideButton::ConflictSide::theirs, listModel, record, this)),
      m_hint(new QLabel(L("Resolve with 'Ours' or 'Theirs'", "Resolve with 'Ours' or 'Theirs'"), this)),
      m_main(new QPushButton(this)),
      m_return(new QShortcut(QKeySequence(Qt::Key_Return), this)),
      m_enter(new QShortcut(QKeySequence(Qt::Key_Enter), this)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kSpacing);
  auto* sides = new QHBoxLayout;
  sides->addStretch();
  sides->addWidget(m_ours);
  sides->addWidget(m_leftArrow);
  sides->addWidget(m_rightArrow);
  sides->addWidget(m_theirs);
  sides->addStretch();
  column->addLayout(sides);
  // Hint and button share one place; exactly one of them shows.
  auto* overlay = new QStackedLayout;
  // StackAll leaves the visibility of both rows to refresh(); the default mode would show just the
  // layout's current one.
  overlay->setStackingMode(QStackedLayout::StackAll);
  // The stacked layout stretches its children over the whole place, so the hint and the button
  // each sit in a row widget that centres them at their own size. refresh() shows and hides these
  // rows through parentWidget().
  auto* hintRow = new QWidget(this);
  auto* hintLayout = new QHBoxLayout(hintRow);
  hintLayout->setContentsMargins(0, 0, 0, 0);
  hintLayout->addWidget(m_hint, 0, Qt::AlignCenter);
  auto* buttonRow = new QWidget(this);
  auto* buttonLayout = new QHBoxLayout(buttonRow);
  buttonLayout->setContentsMargins(0, 0, 0, 0);
  buttonLayout->addWidget(m_main, 0, Qt::AlignCenter);
  overlay->addWidget(hintRow);
  overlay->addWidget(buttonRow);
  column->addLayout(overlay);

  QFont subheadline = conflictListFont(11, QFont::Normal);
  m_hint->setFont(subheadline);
  m_main->setObjectName(QStringLiteral("ConflictResolveButton"));
  // Adds 14 px to the font's height, so a font 16 px high gives a button of at least 30 px.
  m_main->setMinimumHeight(QFontMetrics(m_main->font()).height() + 14);
  m_main->setAutoDefault(false);
  // A click on the button leaves the keyboard focus where it was.
  m_main->setFocusPolicy(Qt::NoFocus);
  // Qt treats Return and the keypad's Enter as different keys, hence two shortcuts. Both work from
  // anywhere in the window, so they must be enabled on one board at a time: if two boards claim
  // the same key, Qt emits activatedAmbiguously instead of activated and nothing is resolved.
  // refresh() sees to this by way of the active row.
  for (QShortcut* shortcut : {m_return, m_enter}) {
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &ConflictButtonBoard::resolve);
  }
  connect(m_main, &QPushButton::clicked, this, &ConflictButtonBoard::resolve);
  refresh();
}

// Only a single selected side is named. With both or neither selected, the title is that of the
// merge tool.
QString ConflictButtonBoard::resolveButtonTitle(const ConflictedFileSelectionState& record) {
  if (record.isOursSelected() && !record.isTheirsSelected())
    return L("Resolve With Ours", "Resolve With Ours");
  if (record.isTheirsSelected() && !record.isOursSelected())
    return L("Resolve With Theirs", "Resolve With Theirs");
  return L("Open Merge Tool", "Open Merge Tool");
}

// A file that cannot be merged has no use for the merge tool, so its button stays hidden behind
// the hint until a side is selected.
bool ConflictButtonBoard::isMainButtonUsable(const ConflictedFileSelectionState& record) {
  return record.isMergeable || record.isOursSelected() || record.isTheirsSelected();
}

void ConflictButtonBoard::setState(const ConflictedFileSelectionState& record, bool isRowActive) {
  m_record = record;
  m_isRowActive = isRowActive;
  refresh();
}

bool ConflictButtonBoard::isArrowEmphasized(bool ours) const {
  return ours ? m_record.isOursSelected() : m_record.isTheirsSelected();
}

// Needs a selected side even where the main button is usable: on a mergeable file with nothing
// selected, a click opens the merge tool but Return does nothing.
bool ConflictButtonBoard::returnResolves() const {
  return m_isRowActive && (m_record.isOursSelected() || m_record.isTheirsSelected());
}

// The model is held weakly; once it is gone, a click or key press has no effect.
void ConflictButtonBoard::resolve() {
  if (const std::shared_ptr<ConflictListModel> model = m_listModel.lock()) model->resolve(m_record);
}

void ConflictButtonBoard::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The colours are drawn into the arrow pixmaps and set on the hint, so they do not follow a new
  // palette by themselves. refresh() sets the hint's palette and not the board's, so it does not
  // trigger this event again.
  if (event->type() == QEvent::PaletteChange) refresh();
}

void ConflictButtonBoard::refresh() {
  const std::shared_ptr<ConflictListModel> model = m_listModel.lock();
  // A model that is gone counts as a list without focus.
  const bool listHasFocus = model && model->conflictListIsFocused();
  m_ours->setState(m_record, listHasFocus, m_isRowActive);
  m_theirs->setState(m_record, listHasFocus, m_isRowActive);
  QFont arrowFont = conflictListFont(ConflictListTextStyle::largeTitle);
  // The arrows are sized by the ascent of the large title font, so they keep in step with the text
  // style.
  const int arrowPixels = QFontMetrics(arrowFont).ascent();
  m_leftArrow->setPixmap(conflictListSymbolPixmap(QStringLiteral("arrow.left"), arrowPixels,
                                                  arrowColour(isArrowEmphasized(true)), devicePixelRatioF()));
  m_rightArrow->setPixmap(conflictListSymbolPixmap(QStringLiteral("arrow.right"), arrowPixels,
                                                   arrowColour(isArrowEmphasized(false)),
                                                   devicePixelRatioF()));

  const bool usable = isMainButtonUsable(m_record);
  QPalette secondary = m_hint->palette();
  secondary.setColor(QPalette::WindowText, SystemColors::color(SystemColor::secondaryLabel));
  m_hint->setPalette(secondary);
  m_hint->parentWidget()->setVisible(!usable);
  m_main->parentWidget()->setVisible(usable);
  m_main->setText(resolveButtonTitle(m_record));
  // The default mark and the two shortcuts share one test, so the button looks like the answer to
  // Return only when Return works.
  m_main->setDefault(returnResolves());
  m_return->setEnabled(returnResolves());
  m_enter->setEnabled(returnResolves());
}

}  // namespace vantry
