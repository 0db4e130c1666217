/*
 * Lays out the preferences panes in one of two forms, chosen once from the number of panes. In the
 * split form the model holds the selection: a click in the sidebar only sets the model, and the
 * model's signal makes showSelectedPane() replace the content and move the sidebar's row. A
 * selection set on the model from elsewhere takes the same path. The form for one pane never
 * connects to the model.
 */
#include "app/shell/PreferencesWindow.h"

#include "app/shell/PreferencesModel.h"
#include "platform/ui/Localized.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QShortcut>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

namespace vantry::app {

namespace {

// Sizes in points.
constexpr int kSinglePaneMinimumWidth = 460;
constexpr int kSidebarWidth = 180;
constexpr int kDetailWidth = 500;
constexpr int kSplitWidth = 681;  // sidebar, detail and the divider between them
constexpr int kMinimumHeight = 220;
constexpr int kMaximumHeight = 600;

}  // namespace

PreferencesWindow::PreferencesWindow(const std::vector<PreferencePane>& panes, QWidget* parent)
    : QWidget(parent, Qt::Window), m_panes(panes), m_model(new PreferencesModel(this)) {
  setWindowTitle(platform::ui::L("preferences.window-title", "Preferences"));
  setObjectName(QStringLiteral("Preferences"));
  // An empty list takes the split form too, with no rows in the sidebar.
  if (m_panes.size() == 1) {
    buildSinglePane(m_panes.front());
  } else {
    buildSplitView();
  }
  // It has no menu bar whose Close Window would answer Ctrl+W.
  for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
    connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);
}

void PreferencesWindow::buildSinglePane(const PreferencePane& pane) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(48, 20, 48, 40);
  // The window takes the size of the pane's content.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  m_paneView = pane.makeView(this);
  // With the side margins of 48 the window is at least 460 + 96 = 556 wide.
  m_paneView->setMinimumWidth(kSinglePaneMinimumWidth);
  layout->addWidget(m_paneView, 0, Qt::AlignHCenter);
}

void PreferencesWindow::buildSplitView() {
  // Made without a parent, as is `detail`: the splitter takes ownership of both when they are
  // added.
  auto* sidebar = new QWidget();
  sidebar->setFixedWidth(kSidebarWidth);
  sidebar->setMinimumHeight(kMinimumHeight);
  auto* sidebarLayout = new QVBoxLayout(sidebar);
  sidebarLayout->setContentsMargins(0, 0, 0, 0);
  auto* title = new QLabel(platform::ui::L("preferences.categories", "Categories"), sidebar);
  title->setObjectName(QStringLiteral("categories"));
  sidebarLayout->addWidget(title);
  m_sidebar = new QListWidget(sidebar);
  for (const PreferencePane& pane : m_panes) {
    auto* row = new QListWidgetItem(pane.name, m_sidebar);
    row->setData(Qt::UserRole, pane.identifier());
  }
  sidebarLayout->addWidget(m_sidebar);

  auto* detail = new QWidget();
  detail->setFixedWidth(kDetailWidth);
  m_detail = new QVBoxLayout(detail);

  auto* split = new QSplitter(Qt::Horizontal, this);
  // 681 - 180 - 500 leaves a handle of 1.
  split->setHandleWidth(kSplitWidth - kSidebarWidth - kDetailWidth);
  split->addWidget(sidebar);
  split->addWidget(detail);
  split->setChildrenCollapsible(false);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(split);
  setFixedWidth(kSplitWidth);
  setMinimumHeight(kMinimumHeight);
  setMaximumHeight(kMaximumHeight);

  connect(m_sidebar, &QListWidget::currentRowChanged, this, [this](int row) {
    // The row is -1 when the list has no current item, which must not index m_panes.
    if (row < 0 || row >= int(m_panes.size())) return;
    if (m_model->selectedPane() == m_panes[size_t(row)]) return;
    m_model->setSelectedPane(m_panes[size_t(row)]);
  });
  connect(m_model, &PreferencesModel::selectedPaneChanged, this, &PreferencesWindow::showSelectedPane);
  // The model's first selection was set in its constructor, before the connection, so it is shown
  // by hand.
  showSelectedPane();
}

void PreferencesWindow::showSelectedPane() {
  // Deleting the old view also takes it out of the layout; on the first call it is null and
  // nothing happens.
  delete m_paneView;
  m_paneView = nullptr;
  const std::optional<PreferencePane>& selected = m_model->selectedPane();
  // The row of the pane with the selected one's name, even when the
  // selection is another record.
  const auto found = selected ? std::ranges::find(m_panes, *selected) : m_panes.end();
  {
    // The row follows the model here, so it must not report back as a new choice.
    const QSignalBlocker blocker(m_sidebar);
    m_sidebar->setCurrentRow(found == m_panes.end() ? -1 : int(found - m_panes.begin()));
  }
  if (!selected) return;
  // Made from the selected record itself, so a pane that is not in the sidebar still shows, with
  // no row marked. The layout gives the view its parent.
  m_paneView = selected->makeView(nullptr);
  m_detail->addWidget(m_paneView);
}

}  // namespace vantry::app
