/*
 * Draws one commit's chips as plain label objects inside a single widget and rebuilds them from
 * the repository's trackers. A reload reads the references and then lays them out, while a resize
 * only repeats the layout over the references last read. Painting and tooltips use the labels that
 * the last layout left, so pointers to them must not be kept across either. The trackers are
 * followed through the controller handed in or else the window's, which is looked for again
 * whenever the view changes parent.
 */
#include "GitKit/historyview/references/ReferencesView.h"

#include "GitCore/repository/ConflictStatus.h"
#include "GitCore/repository/ReferenceManager.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/RepositoryLookups.h"
#include "GitKit/document/RepositoryWindow.h"
#include "GitKit/historyview/references/CommitReferences.h"
#include "UtilityKit/Colourway.h"
#include "UtilityKit/KitColors.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace vantry {

using platform::ui::SystemColor;
using platform::ui::SystemColors;

namespace {

const QColor kConflictForeground = QColor::fromRgbF(0, 0, 0, 0.555f);

// The background is a function of the appearance rather than a colour, so the same data serves
// light and dark. The helper copies the colour's name into that function, because the function
// outlives this call.
ReferenceData dataFor(const CommitReference& reference) {
  const auto system = [](SystemColor name) {
    return [name](bool dark) { return SystemColors::color(name, dark); };
  };
  switch (reference.kind) {
    case CommitReferenceKind::ours:
    case CommitReferenceKind::theirs:
      return {reference.title, kConflictForeground, [](bool dark) { return KitColors::conflict(dark); },
              QFont::Medium, true};
    case CommitReferenceKind::head:
    case CommitReferenceKind::localBranch:
      return {reference.title, Qt::white, system(SystemColor::controlAccent), QFont::Normal, false};
    case CommitReferenceKind::tag:
      // Darker in the dark appearance, so that white text reads on it.
      return {reference.title, Qt::white,
              [](bool dark) {
                return ColourwayShades::blend(SystemColors::color(SystemColor::systemOrange, dark), Qt::black,
                                              dark ? 0.36 : 0.125);
              },
              QFont::Normal, false};
    case CommitReferenceKind::remoteBranch:
      return {reference.title, Qt::white, [](bool) { return QColor::fromRgbF(1 / 3.0f, 1 / 3.0f, 1 / 3.0f); },
              QFont::Normal, false};
  }
  return {reference.title, Qt::white, system(SystemColor::systemGray), QFont::Normal, false};
}

// Counts the margin on both sides, so a chip 40 wide takes 43 in the row. The size hint and the
// layout both measure with this.
double measuredWidth(const ReferenceData& reference) {
  return ReferenceLabel::naturalSize(reference).width() + 2 * ReferencesView::kOuterMargin;
}

}  // namespace

ReferencesView::ReferencesView(const OID& oid, bool includeConflictReferences, bool includeNormalReferences,
                               std::weak_ptr<RepositoryController> repositoryController, QWidget* parent)
    : QWidget(parent),
      m_oid(oid),
      m_repositoryController(std::move(repositoryController)),
      m_includeConflictReferences(includeConflictReferences),
      m_includeNormalReferences(includeNormalReferences) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  observeTrackers();
}

QList<ReferenceData> ReferencesView::references(const ReferenceManager* referenceManager,
                                                const ConflictStatus* conflictStatus, const OID& oid,
                                                bool includeConflictReferences,
                                                bool includeNormalReferences) {
  QList<ReferenceData> result;
  for (const CommitReference& reference : commitReferences(
           referenceManager, conflictStatus, oid, includeConflictReferences, includeNormalReferences))
    result.append(dataFor(reference));
  return result;
}

std::shared_ptr<RepositoryController> ReferencesView::controller() const {
  if (std::shared_ptr<RepositoryController> given = m_repositoryController.lock()) return given;
  return repositoryController(this);
}

QList<ReferenceData> ReferencesView::references() const {
  const std::shared_ptr<RepositoryController> controller = this->controller();
  if (!controller) return {};
  return references(controller->referenceManager().get(), controller->conflictStatus().get(), m_oid,
                    m_includeConflictReferences, m_includeNormalReferences);
}

ReferenceData ReferencesView::overflowData() {
  return {QStringLiteral("\u2026"), Qt::white, [](bool) { return QColor::fromRgbF(0.5f, 0.5f, 0.5f); },
          QFont::Normal, false};
}

void ReferencesView::setOID(const OID& oid) {
  if (oid == m_oid) return;
  m_oid = oid;
  reload();
}

void ReferencesView::setHighlighted(bool highlighted) {
  if (highlighted == m_highlighted) return;
  m_highlighted = highlighted;
  for (ReferenceLabel& label : m_labels) label.setHighlighted(highlighted);
  if (m_overflowLabel) m_overflowLabel->setHighlighted(highlighted);
  update();
}

QList<const ReferenceLabel*> ReferencesView::drawnLabels() const {
  QList<const ReferenceLabel*> drawn;
  for (const ReferenceLabel& label : m_labels) drawn.append(&label);
  if (m_overflowLabel) drawn.append(&*m_overflowLabel);
  return drawn;
}

QSize ReferencesView::sizeHint() const {
  if (m_references.isEmpty()) return {0, 0};
  double total = 0;
  for (const ReferenceData& reference : m_references) total += measuredWidth(reference);
  return {int(std::ceil(total)), ReferenceLabel::naturalSize(m_references.first()).height()};
}

// The references come first because updateGeometry makes the parent's layout ask for sizeHint
// again, which reads them. The labels are then placed for the present width at once, since no
// resize event follows when the width stays the same.
void ReferencesView::reload() {
  m_references = references();
  updateGeometry();
  layoutLabels();
}

bool ReferencesView::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  for (const ReferenceLabel* label : drawnLabels()) {
    if (!label->geometry().contains(help->pos()) || label->toolTip().isEmpty()) continue;
    // Given the chip's rectangle, Qt hides the tooltip once the pointer leaves that chip, not only
    // when it leaves the row.
    QToolTip::showText(help->globalPos(), label->toolTip(), this, label->geometry());
    return true;
  }
  return QWidget::event(event);
}

void ReferencesView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  for (const ReferenceLabel* label : drawnLabels())
    if (label->geometry().intersects(event->rect())) label->paint(painter);
}

void ReferencesView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutLabels();
}

void ReferencesView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ParentChange) observeTrackers();
}

void ReferencesView::observeTrackers() {
  // Dropped before the search, so that a view moved to where no controller is found stops
  // following the old one.
  m_trackers.reset();
  if (const std::shared_ptr<RepositoryController> given = m_repositoryController.lock()) {
    observe(given);
    return;
  }
  reload();
  RepositoryWindow* window = repositoryWindow(this);
  if (!window) return;
  // The view may be gone by the time the window runs the callback, hence the guarded pointer. The
  // controller is looked up again then, as it may not have been there for the reload above.
  QPointer<ReferencesView> view(this);
  window->perform(false, [view] {
    if (!view) return;
    if (const std::shared_ptr<RepositoryController> controller = repositoryController(view))
      view->observe(controller);
  });
}

// Replaces any earlier observer, so repeated calls still leave one subscription to each tracker.
// The observer is a member and ends with the view, which is why its callback can hold a bare
// `this`.
void ReferencesView::observe(const std::shared_ptr<RepositoryController>& controller) {
  // The trackers' states handed over at once need one reload, not two.
  m_trackers.emplace(*controller, [this] { reload(); });
  reload();
}

void ReferencesView::layoutLabels() {
  // Most commits have no chips, and their rows need no repaint.
  const bool hadChips = !m_labels.isEmpty() || m_overflowLabel;
  m_labels.clear();
  m_overflowLabel.reset();

  QStringList titles;
  QList<double> widths;
  for (const ReferenceData& reference : m_references) {
    titles.append(reference.title);
    widths.append(measuredWidth(reference));
  }
  // In a row 100 wide, chips measuring 40, 50 and 30 give the first its whole chip, the second a
  // chip at 40 followed by the overflow chip, and the third nothing. With 60, 40 and 30 the second
  // has only 40 left, less than the 52.5 a chip needs, so the overflow chip stands alone at its
  // place and names the second and the third.
  m_placements = ReferencesLayout::place(titles, widths, width());
  for (qsizetype i = 0; i < m_placements.size(); ++i) {
    const ReferencesLayout::Placement& placement = m_placements[i];
    double x = placement.minX;
    const double right = placement.minX + placement.visibleWidth;
    const ReferenceData overflow = overflowData();
    const double overflowWidth = measuredWidth(overflow);
    if (placement.showsFullLabel) {
      ReferenceLabel label(m_references[i]);
      label.setHighlighted(m_highlighted);
      const QSize natural = label.sizeHint();
      // The overflow chip's share is taken off first, so that the label is cut short rather than
      // the overflow chip pushed past the edge. With 60 left and an overflow chip measuring 18, a
      // label 47 wide is cut to 42.
      const double room = right - x - (placement.showsOverflowLabel ? overflowWidth : 0);
      const int chipWidth = std::max(0, std::min(natural.width(), int(std::floor(room))));
      label.setGeometry(
          QRect(int(std::round(x)), (height() - natural.height()) / 2, chipWidth, natural.height()));
      m_labels.append(std::move(label));
      x += chipWidth;
    }
    // Here x is the end of the label just placed, or still the position's start when none was.
    if (placement.showsOverflowLabel) {
      ReferenceLabel label(overflow);
      label.setToolTip(placement.overflowHelp);
      label.setHighlighted(m_highlighted);
      const QSize size = label.sizeHint();
      label.setGeometry(QRect(int(std::round(x + kOuterMargin)), (height() - size.height()) / 2, size.width(),
                              size.height()));
      m_overflowLabel = std::move(label);
    }
  }
  // hadChips was read before the labels were cleared, so a row that has just lost its last chip
  // still repaints and wipes it.
  if (hadChips || !m_labels.isEmpty() || m_overflowLabel) update();
}

}  // namespace vantry
