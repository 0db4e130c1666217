/*
 * Builds the toolbar's items once and afterwards keeps them in step by pulling state. Clicks go
 * out to the controller, or through it to the split view and the document. When the controller
 * emits validationChanged, validate() reads its state back into the items, so the toolbar holds no
 * copy of that state beyond what the items show. The title takes a separate path and follows the
 * window's own title signal.
 */
#include "app/comparison/ComparisonToolbar.h"

#include "Keel2Kit/difftool/IgnoreWhitespaceToolbarItem.h"

#include "Keel2Kit/compare/ChangeSummaryToolbarItem.h"
#include "Keel2Kit/compare/DrawnToolbarImages.h"
#include "Keel2Kit/compare/TrackingSegmentedControl.h"
#include "Keel2Kit/difftool/IgnoreWhitespaceToolbarItem.h"
#include "app/comparison/ComparisonDocument.h"
#include "app/comparison/ComparisonSplitView.h"
#include "app/comparison/ComparisonWindowController.h"
#include "app/shelf/ShelfTransfer.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/Icons.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>

namespace vantry::app {

using platform::ui::Icons;
using platform::ui::L;

// The controller passes itself in from its own constructor, so its window and Keel2 view must
// exist by then: the body already asks for both. The sidebar action joins the bar here in the
// initializer list and so comes first; the order of the add calls in the body places the rest.
ComparisonToolbar::ComparisonToolbar(ComparisonWindowController& controller, QWidget* parent)
    : Toolbar(QString(), parent),
      m_controller(controller),
      m_sidebar(addAction(Icons::icon(QStringLiteral("sidebar.leading")),
                          L("comparison.show-or-hide-info", "Show or hide info"))),
      m_add(new QToolButton(this)),
      m_open(new QAction(Icons::icon(QStringLiteral("doc.fill")), L("comparison.open", "Open…"), this)),
      m_paste(
          new QAction(Icons::icon(QStringLiteral("clipboard.fill")), L("comparison.paste", "Paste"), this)),
      m_title(new QLabel(L("common.new-comparison", "New Comparison"), this)),
      m_ignoreWhitespace(new QAction(L("common.ignore-whitespace", "Ignore whitespace"), this)),
      m_changeSummary(new ChangeSummaryToolbarItem(this)),
      m_navigation(new TrackingSegmentedControl(
          {{std::nullopt, toolbarImages::navUpToolbarImage(), toolbarImages::navUpToolbarImage(),
            L("comparison.go-to-previous-change-tip", "Go to previous change (Alt+\u2191)"),
            L("comparison.go-to-previous-change-tip", "Go to previous change (Alt+\u2191)"),
            L("comparison.go-to-previous-change", "Go to the previous change"),
            L("comparison.go-to-previous-change", "Go to the previous change")},
           {std::nullopt, toolbarImages::navDownToolbarImage(), toolbarImages::navDownToolbarImage(),
            L("comparison.go-to-next-change-tip", "Go to next change (Alt+\u2193)"),
            L("comparison.go-to-next-change-tip", "Go to next change (Alt+\u2193)"),
            L("comparison.go-to-next-change", "Go to the next change"),
            L("comparison.go-to-next-change", "Go to the next change")}},
          this)),
      m_merge(new QAction(Icons::icon(QStringLiteral("rectangle.split.3x1.fill")),
                          L("comparison.start-new-merge", "Start new merge"), this)) {
  setObjectName(QStringLiteral("FileDiffToolbar"));
  setMovable(false);
  setFloatable(false);
  setToolButtonStyle(Qt::ToolButtonIconOnly);
  m_sidebar->setToolTip(L("comparison.show-or-hide-info", "Show or hide info"));
  // The collapsed state is read from the split view at each click, so the toggle stays right when
  // the sidebar was changed by other means.
  connect(m_sidebar, &QAction::triggered, this, [this] {
    ComparisonSplitView* split = m_controller.splitView();
    split->setSidebarCollapsed(!split->isSidebarCollapsed());
  });

  addFlexibleSpace();
  auto* menu = new QMenu(m_add);
  menu->addAction(m_open);
  menu->addAction(m_paste);
  // A clipboard change emits no validationChanged, so whether Paste is enabled is worked out again
  // just before the menu shows.
  connect(menu, &QMenu::aboutToShow, this, &ComparisonToolbar::validate);
  m_add->setMenu(menu);
  m_add->setPopupMode(QToolButton::InstantPopup);
  m_add->setIcon(Icons::icon(QStringLiteral("plus")));
  // The button has an icon and no text, so this name is what a screen reader can announce.
  m_add->setAccessibleName(QStringLiteral("Add Contents"));
  addWidget(m_add);
  // No side is named, so the controller takes the first empty one: with A filled and B empty, the
  // first file chosen becomes B.
  connect(m_open, &QAction::triggered, this, [this] { m_controller.addDocuments(std::nullopt); });
  connect(m_paste, &QAction::triggered, this, [this] { m_controller.paste(std::nullopt); });
  addSeparator();

  QFont bold = m_title->font();
  bold.setBold(true);
  bold.setPixelSize(14);
  m_title->setFont(bold);
  m_title->setContentsMargins(3, 0, 0, 0);
  addWidget(m_title);
  addFlexibleSpace();

  m_ignoreWhitespace->setCheckable(true);
  // The same picture as the difftool's item, so the one setting looks alike.
  m_ignoreWhitespace->setIcon(IgnoreWhitespaceToolbarItem::whitespaceImage());
  addAction(m_ignoreWhitespace);
  connect(m_ignoreWhitespace, &QAction::triggered, this, [this] { m_controller.toggleIgnoreWhitespace(); });

  QAction* summary = addWidget(m_changeSummary);
  // A toolbar shows or hides an added widget through the action addWidget() returned, not through
  // the widget itself.
  connect(m_changeSummary, &ChangeSummaryToolbarItem::shownChanged, summary, &QAction::setVisible);
  m_changeSummary->setKeel2ViewController(m_controller.keel2ViewController());
  // The signal reports only changes, so the starting state is copied once by hand.
  summary->setVisible(m_changeSummary->isShown());
  for (int segment = 0; segment < m_navigation->segmentCount(); ++segment)
    m_navigation->setSegmentWidth(segment, kNavigationSegmentWidth);
  addWidget(m_navigation);
  // The segment number is passed on as it is: 0 steps back and 1 forward, so the segments must
  // keep the order they were created in.
  connect(m_navigation, &TrackingSegmentedControl::activated, this,
          [this](int segment) { m_controller.navUpOrDown(segment); });

  m_merge->setToolTip(L("comparison.start-new-merge-from-comparison", "Start new merge from comparison"));
  addAction(m_merge);
  connect(m_merge, &QAction::triggered, this, [this] {
    if (ComparisonDocument* document = m_controller.comparisonDocument()) document->newMerge();
  });

  // A toolbar's own buttons take no focus; these are the window's only way
  // to some commands from the keyboard.
  for (QAction* action : {m_sidebar, m_ignoreWhitespace, m_merge})
    if (QWidget* button = widgetForAction(action)) button->setFocusPolicy(Qt::TabFocus);
  // This button and the navigation were added as widgets, so they are reached directly rather than
  // looked up by action.
  m_add->setFocusPolicy(Qt::TabFocus);
  m_navigation->setFocusPolicy(Qt::TabFocus);

  if (QWidget* window = m_controller.window()) {
    connect(window, &QWidget::windowTitleChanged, m_title, &QLabel::setText);
    // Covers a title set before the connection; the controller's first title update comes after
    // this constructor and arrives by the signal.
    m_title->setText(window->windowTitle());
  }
  connect(&m_controller, &ComparisonWindowController::validationChanged, this, &ComparisonToolbar::validate);
  validate();
}

// An empty expanding widget takes up spare width. The two in the bar hold the add button and title
// between the sidebar toggle and the right-hand items.
void ComparisonToolbar::addFlexibleSpace() {
  auto* space = new QWidget(this);
  space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  addWidget(space);
}

// Only reads from the controller, so it can be called at any time and repeatedly. After a shelf
// change the change count is 0 until the run finishes, which keeps the arrows disabled meanwhile.
void ComparisonToolbar::validate() {
  const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
  m_paste->setEnabled(offered && offersShelfEntries(*offered));
  // setChecked() does not emit triggered, so this cannot toggle the setting again. After a click,
  // which has already flipped the action's own check mark, it settles the mark on the controller's
  // value.
  m_ignoreWhitespace->setChecked(m_controller.isIgnoringWhitespace());
  m_ignoreWhitespace->setToolTip(m_controller.isIgnoringWhitespace()
                                     ? L("common.ignoring-whitespace", "Ignoring whitespace")
                                     : L("common.ignore-whitespace", "Ignore whitespace"));
  // Stepping needs two sides that differ; the run says whether they do.
  m_navigation->setEnabled(m_controller.canNavigate() && m_controller.changeCount() > 0);
  const ComparisonDocument* document = m_controller.comparisonDocument();
  m_merge->setEnabled(document && document->canStartMerge());
  m_changeSummary->refresh();
}

}  // namespace vantry::app
