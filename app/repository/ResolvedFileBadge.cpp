/*
 * Builds a row from a green check with its text and a push button, both filled from one state
 * value. The static functions turn a state into its wording and symbol name, and stateFor()
 * derives the state from a conflict row's flags. Construction, a changed state and a palette
 * change all end in refresh(), which rewrites label, colours, icon and title together. A click
 * goes through press() to the action held at that moment.
 */
#include "app/repository/ResolvedFileBadge.h"

#include "app/repository/ConflictListStyle.h"
#include "app/repository/ConflictedFileSelectionState.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace vantry {

using platform::ui::L;
using platform::ui::SystemColor;
using platform::ui::SystemColors;

namespace {

// Used for measuring: refresh() sizes the symbols by its ascent, and the constructor sets the
// button's least height by its line height.
QFont boldBody() {
  QFont font = conflictListFont(ConflictListTextStyle::body);
  font.setBold(true);
  return font;
}

}  // namespace

// A label that asks for room for its whole text and, given less, shows the
// text's end.
class ResolvedFileBadge::HeadTruncatingLabel : public QLabel {
 public:
  using QLabel::QLabel;
  // The text lives in m_full and paintEvent() ignores QLabel's own, so setText() would show
  // nothing. The size hint depends on the text, hence updateGeometry(); the tooltip still gives
  // the whole text when the label is cut.
  void setFullText(const QString& text) {
    m_full = text;
    setToolTip(text);
    updateGeometry();
    update();
  }
  const QString& fullText() const { return m_full; }
  // Cut to the current width at each call, so a resize needs no stored result: a narrow label may
  // show an ellipsis and then "with theirs".
  QString shownText() const { return fontMetrics().elidedText(m_full, Qt::ElideLeft, width()); }
  QSize sizeHint() const override {
    return {fontMetrics().horizontalAdvance(m_full) + 2, fontMetrics().height()};
  }
  // A least width of zero lets the layout make the label narrower than its text.
  QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
  }

 private:
  QString m_full;
};

// Members are initialised in the order the header declares them, so m_resolvedLabel must stay
// ahead of m_check and m_text, which take it as their parent.
ResolvedFileBadge::ResolvedFileBadge(ResolvedState state, std::function<void()> action, QWidget* parent)
    : QWidget(parent),
      m_state(state),
      m_action(std::move(action)),
      m_resolvedLabel(new QWidget(this)),
      m_check(new QLabel(m_resolvedLabel)),
      m_text(new HeadTruncatingLabel(m_resolvedLabel)),
      m_button(new QPushButton(this)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kSpacing);
  auto* label = new QHBoxLayout(m_resolvedLabel);
  label->setContentsMargins(0, 0, 0, 0);
  label->setSpacing(4);
  label->addWidget(m_check);
  label->addWidget(m_text, 1);
  m_text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  m_resolvedLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  row->addWidget(m_resolvedLabel, 1);
  row->addWidget(m_button);
  // The symbol follows the title.
  m_button->setLayoutDirection(Qt::RightToLeft);
  m_button->setFont(conflictListFont(ConflictListTextStyle::body));
  // With a bold line height of 16 the button is at least 30 pixels high.
  m_button->setMinimumHeight(QFontMetrics(boldBody()).height() + 14);
  connect(m_button, &QPushButton::clicked, this, [this] { press(); });
  // setState() returns early for the state already held, so the first fill is called directly.
  refresh();
}

ResolvedFileBadge::ResolvedState ResolvedFileBadge::stateFor(const ConflictedFileSelectionState& row) {
  // The order decides. An open merge tool counts only while the file is unresolved, and a
  // resolution from elsewhere wins over the chosen sides. With both sides selected, both exclusive
  // tests fail and the result is mergetool, as with neither.
  if (!row.isResolved && row.isMergeToolOpen) return ResolvedState::usingMergetool;
  if (row.isResolved && row.isResolvedElsewhere) return ResolvedState::elsewhere;
  if (row.isOursSelected() && !row.isTheirsSelected()) return ResolvedState::ours;
  if (row.isTheirsSelected() && !row.isOursSelected()) return ResolvedState::theirs;
  return ResolvedState::mergetool;
}

QString ResolvedFileBadge::labelText(ResolvedState state) {
  switch (state) {
    case ResolvedState::ours:
      return L("Resolved with ours", "Resolved with ours");
    case ResolvedState::theirs:
      return L("Resolved with theirs", "Resolved with theirs");
    case ResolvedState::mergetool:
      return L("Resolved with merge tool", "Resolved with merge tool");
    case ResolvedState::elsewhere:
      return L("conflicts.resolved-elsewhere", "Resolved outside Vantry");
    case ResolvedState::usingMergetool:
      break;
  }
  return {};
}

QString ResolvedFileBadge::revertWarning(ResolvedState state) {
  if (state == ResolvedState::elsewhere)
    return L("conflicts.revert-elsewhere.warning",
             "The resolution made outside Vantry will be discarded and the conflict markers put back. This "
             "cannot be undone.");
  return L("Your merge tool changes will be discarded. This cannot be undone.",
           "Your merge tool changes will be discarded. This cannot be undone.");
}

QString ResolvedFileBadge::buttonTitle(ResolvedState state) {
  switch (state) {
    case ResolvedState::ours:
    case ResolvedState::theirs:
      return L("Revert", "Revert");
    case ResolvedState::mergetool:
    case ResolvedState::elsewhere:
      return L("Revert\u2026", "Revert\u2026");
    case ResolvedState::usingMergetool:
      // Title of button linking to the merge tool that a particular is already open in.
      return L("Merge Tool", "Merge Tool");
  }
  return {};
}

QString ResolvedFileBadge::buttonSymbol(ResolvedState state) {
  return state == ResolvedState::usingMergetool ? QStringLiteral("arrow.right.circle.fill")
                                                : QStringLiteral("arrow.uturn.left.circle.fill");
}

void ResolvedFileBadge::setState(ResolvedState state) {
  if (state == m_state) return;
  m_state = state;
  refresh();
}

void ResolvedFileBadge::press() {
  // Calling an empty std::function throws std::bad_function_call, hence the test.
  if (m_action) m_action();
}

void ResolvedFileBadge::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The colours are baked into pixmaps and into the text's own palette, so a new palette shows
  // only once they are made again. refresh() sets a palette on the child m_text alone, which sends
  // no PaletteChange back here.
  if (event->type() == QEvent::PaletteChange) refresh();
}

QString ResolvedFileBadge::shownLabelText() const { return m_text->shownText(); }

void ResolvedFileBadge::refresh() {
  const QFont bold = boldBody();
  const int symbolPixels = QFontMetrics(bold).ascent();
  m_resolvedLabel->setVisible(m_state != ResolvedState::usingMergetool);
  m_check->setPixmap(conflictListSymbolPixmap(QStringLiteral("checkmark.circle.fill"), symbolPixels,
                                              SystemColors::color(SystemColor::systemGreen),
                                              devicePixelRatioF()));
  QPalette green = m_text->palette();
  green.setColor(QPalette::WindowText, SystemColors::color(SystemColor::systemGreen));
  m_text->setPalette(green);
  m_button->setText(buttonTitle(m_state));
  m_button->setIcon(QIcon(conflictListSymbolPixmap(
      buttonSymbol(m_state), symbolPixels, SystemColors::color(SystemColor::label), devicePixelRatioF())));
  m_button->setIconSize(QSize(symbolPixels, symbolPixels));
  m_text->setFullText(labelText(m_state));
}

}  // namespace vantry
