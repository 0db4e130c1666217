#include "GitKit/difftext/DeltaHeaderView.h"

#include "GitKit/difftext/ConflictShower.h"
#include "GitKit/difftext/DeltaHeaderViewModel.h"
#include "GitKit/difftext/DiffFailureText.h"
#include "GitKit/difftext/FileIcon.h"
#include "GitKit/difftext/MiddleElidedLabel.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/Icons.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vantry {

namespace {

using platform::ui::SystemColor;
using platform::ui::SystemColors;

// The point sizes of the desktop's text styles that the header uses.
constexpr double kTitlePointSize = 22;
constexpr double kTitle3PointSize = 15;
constexpr double kBodyPointSize = 13;

DeltaHeaderView::ChangeTypeSymbolFactory& symbolFactory() {
  static DeltaHeaderView::ChangeTypeSymbolFactory factory;
  return factory;
}

// The system font: a header lies over the diff text, whose monospaced diff
// font it must not take on.
QFont sized(double points, bool bold) {
  QFont font = QApplication::font();
  font.setFamilies(font.families().isEmpty() ? QStringList{font.family()} : font.families());
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

// Every role a label or button may draw its text in: over the diff text a
// label takes the text role of its ground, elsewhere the window's.
void setTextColour(QWidget& widget, SystemColor colour) {
  QPalette palette = widget.palette();
  for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(role, SystemColors::color(colour));
  widget.setPalette(palette);
}

}  // namespace

void DeltaHeaderView::setChangeTypeSymbolFactory(ChangeTypeSymbolFactory factory) {
  symbolFactory() = std::move(factory);
}

DeltaHeaderView::DeltaHeaderView(DeltaHeaderViewModel& model, ConflictShower* conflictShower, QWidget* parent)
    : QWidget(parent),
      m_model(model),
      m_conflictShower(conflictShower),
      m_row(new QHBoxLayout(this)),
      m_titleLine(new QHBoxLayout),
      m_icon(new QLabel(this)),
      m_title(new MiddleElidedLabel(this)),
      m_directory(new MiddleElidedLabel(this)),
      m_oldName(new MiddleElidedLabel(this)),
      m_conflicts(new QToolButton(this)) {
  m_row->setContentsMargins(0, 0, 0, 0);
  m_row->setSpacing(8);
  m_row->addSpacing(1);
  m_icon->setFixedSize(kIconSize, kIconSize);
  m_row->addWidget(m_icon, 0, Qt::AlignVCenter);

  auto* column = new QVBoxLayout;
  column->addStretch();
  m_titleLine->setSpacing(6);
  m_title->setFont(sized(kTitlePointSize, true));
  m_titleLine->addWidget(m_title);
  m_conflicts->setAutoRaise(true);
  m_conflicts->setIcon(platform::ui::Icons::icon(QStringLiteral("arrow.right.circle.fill")));
  m_conflicts->setFont(sized(kBodyPointSize, true));
  m_conflicts->setToolTip(platform::ui::L("diff.header.show-conflicts", "Show Conflicts"));
  connect(m_conflicts, &QToolButton::clicked, this, [this] { showConflicts(); });
  m_titleLine->addWidget(m_conflicts);
  m_oldName->setFont(sized(kTitlePointSize, true));
  m_titleLine->addWidget(m_oldName, 0);
  m_titleLine->addStretch(1);
  column->addLayout(m_titleLine);
  m_directory->setFont(sized(kTitle3PointSize, false));
  column->addWidget(m_directory);
  column->addStretch();
  m_row->addLayout(column, 1);
  m_row->addStretch(0);
  m_row->addSpacing(0);

  applyColours();
  connect(&m_model, &DeltaHeaderViewModel::changed, this, [this] { relayout(); });
  relayout();
}

void DeltaHeaderView::setAccessoryView(QWidget* accessory) {
  if (accessory == m_accessory) return;
  delete m_accessory;
  m_accessory = accessory;
  // Between the flexible space and the closing zero-wide spacing.
  if (m_accessory) m_row->insertWidget(m_row->count() - 1, m_accessory);
}

void DeltaHeaderView::relayout() {
  m_icon->setPixmap(withShadow(fileIcon(m_model.filePath()).pixmap(kIconSize, kIconSize), 0.33));
  m_title->setText(m_model.fileName());
  // A move names the folder it came from too, as the title line names the
  // old file.
  const std::optional<QString> oldDirectory = m_model.oldDirectoryText();
  m_directory->setText(oldDirectory ? platform::ui::L("diff.header.moved-from", "%1 \u2190 %2")
                                          .arg(m_model.directoryText(), *oldDirectory)
                                    : m_model.directoryText());
  m_conflicts->setVisible(m_model.showsConflictsButton());
  const std::optional<QString> oldName = m_model.oldName();
  m_oldName->setVisible(oldName.has_value());
  m_oldName->setText(oldName.value_or(QString()));
  m_oldName->setToolTip(m_model.oldPath().value_or(QString()));

  const DeltaType type = m_model.changeType().value_or(DeltaType::unmodified);
  // A symbol that said why a file could not be read is made again for one
  // that reads, which has its own tooltip.
  const bool showsFailure = m_model.failure() != nullptr;
  if (type != m_symbolType || showsFailure != m_symbolShowsFailure) {
    delete m_symbol;
    m_symbolType = type;
    m_symbolShowsFailure = showsFailure;
    if (symbolFactory()) {
      m_symbol = symbolFactory()(type, m_model);
      if (m_symbol) {
        m_symbol->setParent(this);
        m_titleLine->insertWidget(1, m_symbol);
        // A header already on screen keeps a new child hidden unless told.
        m_symbol->show();
      }
    }
  }
  // The unreadable mark says why the file could not be read.
  if (m_symbol && m_model.failure()) m_symbol->setToolTip(diffFailureText(*m_model.failure()));
  fitOldName();
}

// The old name gives up width first: it gets what the line spares beside
// the whole new name, down to an ellipsis, and only then the new name
// loses characters.
void DeltaHeaderView::fitOldName() {
  if (m_oldName->isHidden()) return;
  const int spacing = m_titleLine->spacing();
  int used = m_title->sizeHint().width() + spacing;
  if (m_symbol) used += m_symbol->sizeHint().width() + spacing;
  if (!m_conflicts->isHidden()) used += m_conflicts->sizeHint().width() + spacing;
  int line = width() - 1 - kIconSize - 4 * m_row->spacing();
  if (m_accessory) line -= m_accessory->sizeHint().width() + m_row->spacing();
  const int spare = line - used;
  m_oldName->setMaximumWidth(
      std::clamp(spare, m_oldName->minimumSizeHint().width(), m_oldName->sizeHint().width()));
}

void DeltaHeaderView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitOldName();
}

void DeltaHeaderView::applyColours() {
  setTextColour(*m_directory, SystemColor::secondaryLabel);
  setTextColour(*m_oldName, SystemColor::tertiaryLabel);
  setTextColour(*m_conflicts, SystemColor::secondaryLabel);
}

void DeltaHeaderView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) applyColours();
}

void DeltaHeaderView::showConflicts() {
  if (m_conflictShower) m_conflictShower->showConflicts();
}

}  // namespace vantry
