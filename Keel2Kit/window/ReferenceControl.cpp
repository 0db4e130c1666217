/*
 * Keeps a pop-up menu of references in step with the repository and with the changeset context
 * that holds the current choice. updateMenu() queues a rebuild; on a later turn makeMenu() creates
 * the entries and apply() installs them, selects one and writes the choice back if it changed. A
 * pick by the user goes through update(), which writes the context first and then queues a
 * rebuild. Rebuilds share a cancel flag, so an overtaken one still installs its menu but leaves
 * the selection to the newer one.
 */
#include "Keel2Kit/window/ReferenceControl.h"

#include "GitCore/repository/ConflictStatus.h"
#include "GitCore/repository/ReferenceManager.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitCore/repository/RepositoryStatus.h"
#include "GitKit/document/ChangesetContext.h"
#include "GitKit/document/RepositoryDocument.h"
#include "GitKit/document/RepositoryLookups.h"
#include "Keel2Kit/window/ReferenceMenuItem.h"

#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScopeGuard>
#include <QStyleOptionMenuItem>
#include <QTimer>

namespace vantry {

namespace {

// Skips separators and other plain actions; null when the list holds no reference entry.
QAction* firstEntry(const QList<QAction*>& items) {
  for (QAction* item : items)
    if (qobject_cast<ReferenceMenuItem*>(item)) return item;
  return nullptr;
}

}  // namespace

// Draws each entry's badge at the trailing end of its menu row, over what
// the menu's own style drew.
class ReferenceControl::BadgeStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element != CE_MenuItem) return;
    const auto* menu = qobject_cast<const QMenu*>(widget);
    if (!menu) return;
    // The style option does not carry the action, so the entry is looked up by the centre of the
    // row being drawn.
    const auto* item = qobject_cast<const ReferenceMenuItem*>(menu->actionAt(option->rect.center()));
    if (!item || item->badge().isEmpty()) return;
    drawBadge(*painter, option->rect, item->badge(), *option);
  }

 private:
  static void drawBadge(QPainter& painter, const QRect& row, const QString& text,
                        const QStyleOption& option) {
    QFont font = painter.font();
    font.setPointSizeF(font.pointSizeF() * 0.8);
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int height = metrics.height() + 2;
    const int width = metrics.horizontalAdvance(text) + 10;
    // Example: a text 20 px wide in a font 14 px high gives a badge of 30 by 16. In a row whose
    // right() is 199 and whose centre is at y = 10, its top left corner is at (161, 2).
    const QRect badge(row.right() - width - 8, row.center().y() - height / 2, width, height);
    const bool highlighted = option.state & State_Selected;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font);
    painter.setPen(Qt::NoPen);
    // Fill and text use the same colour, the fill at 18% opacity, so the badge stays readable on
    // both normal and highlighted rows.
    QColor fill = option.palette.color(highlighted ? QPalette::HighlightedText : QPalette::WindowText);
    fill.setAlphaF(0.18f);
    painter.setBrush(fill);
    painter.drawRoundedRect(badge, height / 2.0, height / 2.0);
    painter.setPen(option.palette.color(highlighted ? QPalette::HighlightedText : QPalette::WindowText));
    painter.drawText(badge, Qt::AlignCenter, text);
    painter.restore();
  }
};

ReferenceControl::ReferenceControl(QWidget* parent)
    : FilterPopUpButton(parent), m_opacity(new QGraphicsOpacityEffect(this)) {
  setUp();
}

ReferenceControl::~ReferenceControl() {
  if (m_updateCancelled) *m_updateCancelled = true;
}

void ReferenceControl::setUp() {
  // Hands the menu's own style to the badge painter, which the menu then
  // owns through it.
  auto* style = new BadgeStyle(menu()->style());
  // QWidget::setStyle() does not take ownership; this parent is what deletes the style along with
  // the menu.
  style->setParent(menu());
  menu()->setStyle(style);
  // Gives way to every other toolbar item: it may shrink to nothing and
  // then fades out.
  QSizePolicy policy = sizePolicy();
  policy.setHorizontalPolicy(QSizePolicy::Preferred);
  setSizePolicy(policy);
  // Qt layouts take a minimum of 0 as unset and fall back to the minimum size hint, which would
  // stop the control from shrinking this far.
  setMinimumWidth(1);
  m_opacity->setOpacity(1.0);
  setGraphicsEffect(m_opacity);
}

// The returned pointer is not owning: use it at once and do not store it. When an override has
// expired, the window's context takes over again.
ChangesetContext* ReferenceControl::context() const {
  if (const std::shared_ptr<ChangesetContext> override = m_contextOverride.lock()) return override.get();
  return changesetContext(this);
}

double ReferenceControl::alphaValue() const { return m_opacity->opacity(); }

void ReferenceControl::resizeEvent(QResizeEvent* event) {
  FilterPopUpButton::resizeEvent(event);
  // Only a control placed in a window follows its width.
  if (!isWindow()) updateAlpha();
}

// There is no gradual fade: at 40 px the control is fully transparent, at 41 px fully opaque. It
// is not hidden, so it keeps its place in the layout.
void ReferenceControl::updateAlpha() { m_opacity->setOpacity(width() > kMinimumVisibleWidth ? 1.0 : 0.0); }

std::optional<SelectedSourceItem> ReferenceControl::selectedChoice() const {
  if (const auto* item = qobject_cast<const ReferenceMenuItem*>(selectedItem()))
    return item->selectedSourceItem();
  return std::nullopt;
}

void ReferenceControl::updateMenu() {
  if (isMenuOpen()) return;
  // Read at the time of the request, while the old entries still exist; apply() compares it with
  // the choice in the new menu.
  std::optional<SelectedSourceItem> previous = selectedChoice();
  // Two requests in one turn both run: the first installs its menu and stops at the flag, the
  // second also selects. The timer has the control as its context, so a rebuild still waiting is
  // dropped when the control is destroyed.
  if (m_updateCancelled) *m_updateCancelled = true;
  auto cancelled = std::make_shared<bool>(false);
  m_updateCancelled = cancelled;
  QTimer::singleShot(0, this, [this, previous = std::move(previous), cancelled]() mutable {
    apply(makeMenu(), std::move(previous), cancelled);
  });
}

// Needs a repository controller with a reference manager, which makeMenu() checks before calling.
// Conflict state and status may be missing; their fields then keep their defaults.
ReferenceMenuInput ReferenceControl::menuInput() const {
  ReferenceMenuInput input;
  const std::shared_ptr<RepositoryController> controller = repositoryController(this);
  input.references = controller->referenceManager()->state();
  if (const std::shared_ptr<ConflictStatus>& conflicts = controller->conflictStatus())
    input.hasConflicts = conflicts->state().conflictCount > 0;
  if (const std::shared_ptr<RepositoryStatus>& status = controller->status())
    input.isMergeInProgress = ReferenceControlMenu::isMergeInProgress(status->state().repositoryState);
  if (const auto* document = dynamic_cast<const RepositoryDocument*>(context());
      document && document->hasHistoryQuery())
    input.searchSourceItem = document->searchSourceItem();
  return input;
}

// Creates the new entries, makes them the unfiltered items and returns them for apply() to put
// into the menu. An empty result tells apply() to leave the installed menu alone.
QList<QAction*> ReferenceControl::makeMenu() {
  const std::shared_ptr<RepositoryController> controller = repositoryController(this);
  // Without references the menu stays empty and the previous items stay
  // the ones the filter list offers.
  if (!controller || !controller->referenceManager()) return {};
  QList<QAction*> items;
  for (const ReferenceMenuEntry& entry : ReferenceControlMenu::entries(menuInput())) {
    if (entry.isSeparator()) {
      auto* separator = new QAction(this);
      separator->setSeparator(true);
      items.append(separator);
      continue;
    }
    auto* item = new ReferenceMenuItem(entry.title, *entry.selectedSourceItem, entry.kind, this);
    if (entry.image != item->imageName()) item->setImageName(entry.image);
    item->setBadge(entry.badge);
    connect(item, &QAction::triggered, this, [this, item] { update(item); });
    items.append(item);
  }
  const QList<QAction*> old = unfilteredItems();
  setUnfilteredItems(items);
  // The old entries are compared with the new ones before they go.
  for (QAction* item : old) item->deleteLater();
  return items;
}

void ReferenceControl::apply(QList<QAction*> items, std::optional<SelectedSourceItem> previous,
                             const std::shared_ptr<bool>& cancelled) {
  // Emits on every return path below, including those of a cancelled rebuild.
  const auto finish = qScopeGuard([this] { Q_EMIT menuRebuilt(); });
  if (!items.isEmpty()) {
    // The entries are children of the control, not of the menu, so clear() only takes them out and
    // does not delete them.
    menu()->clear();
    menu()->addActions(items);
  }
  if (*cancelled) return;
  // Without an entry to select, the new menu's first entry is selected, as
  // a freshly installed menu starts.
  QAction* selected = itemToSelect();
  if (!selected) selected = firstEntry(items);
  // The flag is read again after each step: if a newer request came in meanwhile, selection and
  // context are left to that rebuild.
  if (*cancelled) return;
  showSelected(selected);
  if (*cancelled) return;
  showSearchNote();
  const std::optional<SelectedSourceItem> choice = selectedChoice();
  // Nothing is written when both are empty or both are equal. If the entry selected before is gone
  // and another took its place, the two differ and the context gets the new choice.
  if (previous.has_value() == choice.has_value() && (!choice || *previous == *choice)) return;
  ChangesetContext* changesetContext = context();
  if (!changesetContext) return;
  // A search is the search field's: the entry shows where it starts, and
  // writing that entry back would drop the search's words and files.
  if (const std::optional<SelectedSourceItem> current = changesetContext->selectedSourceItem();
      current && current->isSearch())
    return;
  changesetContext->setSelectedSourceItem(choice);
}

void ReferenceControl::showSearchNote() {
  const auto* document = dynamic_cast<const RepositoryDocument*>(context());
  // Without a repository document as context, the empty text removes any earlier tooltip.
  setToolTip(document ? ReferenceControlMenu::searchNote(document->selectedSourceItem(),
                                                         document->itemBeforeSearch())
                      : QString());
}

void ReferenceControl::showSelected(QAction* item) {
  // With nothing to select, the current selection and icon stay.
  if (!item) return;
  select(item);
  setIcon(item->icon());
}

QAction* ReferenceControl::itemToSelect() const {
  QList<std::optional<SelectedSourceItem>> choices;
  const QList<QAction*>& items = unfilteredItems();
  choices.reserve(items.size());
  for (QAction* item : items) {
    const auto* entry = qobject_cast<const ReferenceMenuItem*>(item);
    // Separators get an empty slot, so positions in both lists match. For main, a separator and
    // dev, the choices are main, none, dev, and index 2 leads straight back to dev.
    choices.append(entry ? std::optional(entry->selectedSourceItem()) : std::nullopt);
  }
  ChangesetContext* changesetContext = context();
  const std::optional<SelectedSourceItem> target =
      changesetContext ? changesetContext->selectedSourceItem() : std::nullopt;
  const std::shared_ptr<RepositoryController> controller = repositoryController(this);
  const std::optional<qsizetype> index = ReferenceControlMenu::indexToSelect(
      choices, selectedChoice(), target, controller ? controller->repository() : nullptr);
  return index ? items[*index] : nullptr;
}

void ReferenceControl::update(QObject* sender) {
  const ReferenceMenuItem* chosen = qobject_cast<const ReferenceMenuItem*>(sender);
  if (!chosen) chosen = qobject_cast<const ReferenceMenuItem*>(selectedItem());
  if (!chosen) return;
  // Written before the rebuild is requested, because itemToSelect() reads its target from the
  // context; the other order would rely on the rebuild running late.
  if (ChangesetContext* changesetContext = context())
    changesetContext->setSelectedSourceItem(chosen->selectedSourceItem());
  updateMenu();
}

}  // namespace vantry
