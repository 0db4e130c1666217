#include "app/repository/WorkspaceCellView.h"

#include "app/repository/ConflictListModel.h"
#include "app/repository/ConflictListStyle.h"
#include "app/repository/ConflictListSymbol.h"
#include "app/repository/WorkspaceCellModel.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

namespace vantry {

using platform::ui::SystemColor;
using platform::ui::SystemColors;

namespace {

// The height of a symbol set in `font`: its cap height and a little more, as
// a symbol sits in a line of that text.
int symbolPixels(const QFont& font) { return QFontMetrics(font).ascent(); }

QString badgeStyleSheet() {
  QColor fill = SystemColors::color(SystemColor::label);
  // The quaternary fill: the label colour at a tenth of its strength.
  fill.setAlphaF(0.1);
  return QStringLiteral("QLabel { background: rgba(%1, %2, %3, %4); border-radius: %5px; padding: 1px 8px; }")
      .arg(fill.red())
      .arg(fill.green())
      .arg(fill.blue())
      .arg(fill.alphaF())
      .arg(QFontMetrics(conflictListFont(ConflictListTextStyle::callout)).height() / 2 + 1);
}

}  // namespace

WorkspaceCellView::WorkspaceCellView(std::shared_ptr<ConflictListModel> model,
                                     std::shared_ptr<WorkspaceCellModel> headerModel, QWidget* parent)
    : QWidget(parent),
      m_model(std::move(model)),
      m_headerModel(std::move(headerModel)),
      m_conflictSymbol(new ConflictListSymbol(16, this)),
      m_folderSymbol(new QLabel(this)),
      m_title(new QLabel(platform::ui::L("Workspace", "Workspace"), this)),
      m_summaryLabel(new QLabel(this)),
      m_spacer(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum)),
      m_badge(new QLabel(this)) {
  setObjectName(QStringLiteral("WorkspaceCellView"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kHorizontalPadding, 0, kHorizontalPadding, 0);
  auto* symbol = new QHBoxLayout;
  symbol->addWidget(m_conflictSymbol);
  symbol->addWidget(m_folderSymbol);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  texts->addWidget(m_title);
  texts->addWidget(m_summaryLabel);
  auto* leading = new QHBoxLayout;
  leading->addLayout(symbol);
  leading->addLayout(texts);
  row->addLayout(leading);
  row->addItem(m_spacer);
  row->addWidget(m_badge, 0, Qt::AlignVCenter);
  m_summaryLabel->setTextFormat(Qt::PlainText);
  m_summaryLabel->setWordWrap(false);
  // As wide as its text when there is room, cut short when there is not.
  m_summaryLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  m_summaryLabel->setMinimumWidth(1);
  m_badge->setAlignment(Qt::AlignCenter);
  m_badge->setFont(conflictListFont(ConflictListTextStyle::callout));

  // Each subscription delivers its current value at once: the row is drawn
  // once they all have, not once for each.
  const QPointer<WorkspaceCellView> self(this);
  const auto refreshing = [self](auto store) {
    return [self, store](const auto& value) {
      if (!self) return;
      store(*self, value);
      if (self->m_subscribed) self->refresh();
    };
  };
  m_subscriptions.push_back(m_model->selectionStatesPublisher().subscribe(refreshing(
      [](WorkspaceCellView& view, const QList<ConflictedFileSelectionState>& rows) { view.m_rows = rows; })));
  m_subscriptions.push_back(m_model->summaryPublisher().subscribe(
      refreshing([](WorkspaceCellView& view, const QString& summary) { view.m_summary = summary; })));
  m_subscriptions.push_back(m_headerModel->deltaOrConflictCountPublisher().subscribe(
      refreshing([](WorkspaceCellView& view, int count) { view.m_count = count; })));
  m_subscriptions.push_back(m_headerModel->isHighlightedPublisher().subscribe(
      refreshing([](WorkspaceCellView& view, bool highlighted) { view.m_highlighted = highlighted; })));
  m_subscribed = true;
  refresh();
}

WorkspaceCellView::~WorkspaceCellView() = default;

bool WorkspaceCellView::hasUnresolvedConflicts() const {
  return std::any_of(m_rows.begin(), m_rows.end(),
                     [](const ConflictedFileSelectionState& row) { return !row.isResolved; });
}

int WorkspaceCellView::badgeSpacing() const { return m_spacer->minimumSize().width(); }

void WorkspaceCellView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) refresh();
}

void WorkspaceCellView::refresh() {
  const bool tall = hasSummary();
  const QFont symbolFont =
      conflictListFont(tall ? ConflictListTextStyle::largeTitle : ConflictListTextStyle::title);
  const bool conflicts = hasUnresolvedConflicts();
  m_conflictSymbol->setVisible(conflicts);
  m_conflictSymbol->setPixels(symbolPixels(symbolFont));
  m_conflictSymbol->setHighlighted(m_highlighted);
  m_folderSymbol->setVisible(!conflicts);
  // Drawn again only when its size or colour changed: the row is refreshed
  // with every change of the models.
  const FolderSymbolLook look{symbolPixels(symbolFont), SystemColors::color(SystemColor::label).rgba(),
                              devicePixelRatioF()};
  if (look != m_folderSymbolLook) {
    m_folderSymbolLook = look;
    m_folderSymbol->setPixmap(conflictListSymbolPixmap(QStringLiteral("folder.fill"), look.pixels,
                                                       QColor::fromRgba(look.colour), look.pixelRatio));
  }

  m_title->setFont(conflictListFont(tall ? ConflictListTextStyle::headline : ConflictListTextStyle::title2));
  m_summaryLabel->setVisible(tall);
  m_summaryLabel->setText(m_summary);
  QPalette secondary = m_summaryLabel->palette();
  secondary.setColor(QPalette::WindowText, SystemColors::color(SystemColor::secondaryLabel));
  m_summaryLabel->setPalette(secondary);

  const bool counted = m_count > 0;
  m_spacer->changeSize(counted ? kBadgeSpacing : 0, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
  // The badge's look is set while it shows: a style sheet set polishes the
  // badge anew, even when unchanged, and most rows show no badge.
  if (counted) {
    const QString sheet = badgeStyleSheet();
    if (sheet != m_badge->styleSheet()) m_badge->setStyleSheet(sheet);
  }
  m_badge->setVisible(counted);
  m_badge->setText(counted ? QLocale().toString(m_count) : QString());
  if (layout()) layout()->invalidate();
}

}  // namespace vantry
