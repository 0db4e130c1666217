/*
 * Keeps a floating tool panel in step with the first changeset of the current repository document.
 * Application state, focus, selection and repository notifications all end in one refresh, which
 * either retitles and shows the panel or hides it. Whether the panel is wanted at all is a flag
 * that opening sets and closing clears, and each refresh starts from it. The last active
 * repository window is remembered between calls, so the panel still has a document to follow while
 * another window has the focus.
 */
#include "GitKit/historyview/inspector/CommitInspectorWindowController.h"

#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/ChangesetContext.h"
#include "GitKit/document/RepositoryDocument.h"
#include "GitKit/document/RepositoryLookups.h"
#include "GitKit/document/RepositoryWindow.h"
#include "GitKit/historyview/inspector/CommitInspectorContentView.h"
#include "GitKit/historyview/inspector/CommitInspectorPanel.h"
#include "GitKit/historyview/inspector/CommitInspectorViewController.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace vantry {

namespace {

// Posted by the diff text of a stash when its selection changes.
const QString kSelectedStashDidChange = QStringLiteral("selectedStashDidChangeNotification");
const QString kFrameKeyPrefix = QStringLiteral("NSWindow Frame ");
constexpr int kInitialWidth = 340;
constexpr int kInitialHeight = 520;

}  // namespace

CommitInspectorWindowController::CommitInspectorWindowController(QObject* parent)
    : QObject(parent), m_panel(new CommitInspectorPanel), m_content(new CommitInspectorViewController(this)) {
  auto* layout = new QVBoxLayout(m_panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_content->view());
  m_content->setIncludeTree(true);
  m_panel->resize(kInitialWidth, kInitialHeight);
  // Runs after the resize, so that a saved frame replaces the initial size and the initial size
  // stays when there is none.
  restoreFrame();
  m_panel->setWillClose([this] { windowWillClose(); });
  observe();
}

CommitInspectorWindowController::~CommitInspectorWindowController() {
  // Disconnected before the panel is deleted, since a focus change caused by the deletion could
  // otherwise run a refresh on a controller being destroyed.
  for (const QMetaObject::Connection& connection : m_connections) disconnect(connection);
  // Null when a repository window that had become the panel's parent was destroyed first and took
  // the panel with it; deleting null does nothing.
  delete m_panel;
}

void CommitInspectorWindowController::observe() {
  const auto update = [this] { refreshPanel(); };
  m_connections.push_back(connect(qApp, &QGuiApplication::applicationStateChanged, this, update));
  m_connections.push_back(connect(qApp, &QGuiApplication::focusWindowChanged, this, update));
  platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
  for (const QString& name : {changesetNotifications::kSelectedHistoryDidChange, kSelectedStashDidChange,
                              changesetNotifications::kDiffContextDidChange})
    m_observers.push_back(
        center.addObserver(name, nullptr, [this](const platform::Notification&) { refreshPanel(); }));
}

RepositoryDocument* CommitInspectorWindowController::currentDocument() {
  // A provider that is set answers alone, even with null; the remembered window is then neither
  // read nor updated.
  if (m_currentDocument) return m_currentDocument();
  QWidget* active = QApplication::activeWindow();
  // The panel itself is left out, so the last repository window keeps supplying the document while
  // the user works in the inspector. A window that yields no repository window leaves the
  // remembered one in place as well.
  if (active && active != m_panel)
    if (RepositoryWindow* window = repositoryWindow(active)) m_lastRepositoryWindow = window;
  // The weak pointer is null once that window is destroyed, and the cast then gives no window and
  // so no document.
  auto* window = qobject_cast<RepositoryWindow*>(m_lastRepositoryWindow.data());
  return window ? dynamic_cast<RepositoryDocument*>(window->document()) : nullptr;
}

void CommitInspectorWindowController::showWindow() {
  RepositoryDocument* document = currentDocument();
  if (!document || !document->firstChangeset()) {
    QApplication::beep();
    return;
  }
  // Set before the refresh, which ignores the document while this is false and would only hide the
  // panel.
  m_isShowing = true;
  refreshPanel();
  m_panel->show();
  // The assignment replaces the subscription held from an earlier opening, so that opening
  // repeatedly does not pile them up.
  m_refreshHelper = WidgetRepositoryLink(m_panel).observeDefaultRefresh(
      [self = QPointer<CommitInspectorWindowController>(this)](const platform::Notification&) {
        if (self) self->refreshPanel();
      });
}

void CommitInspectorWindowController::refreshPanel() {
  if (!m_panel) return;
  // Without the wish to show there is no document here, which sends a panel the user closed down
  // the hiding path whatever event arrives.
  RepositoryDocument* document = m_isShowing ? currentDocument() : nullptr;
  const std::optional<Changeset> first = document ? document->firstChangeset() : std::nullopt;
  // A selection of local changes has no commit to display, so it is treated like an empty
  // selection.
  if (first && first->isCommitOrStash()) {
    // The panel belongs to the repository's window, so that the inspector
    // finds its repository and selection through it.
    QWidget* owner = document->repositoryWindow();
    if (owner && m_panel->parentWidget() != owner) {
      // Changing the parent hides a widget and can move it, so the frame is taken before and put
      // back after. The show further down makes the panel visible again.
      const QRect frame = m_panel->geometry();
      m_panel->setParent(owner, Qt::Tool);
      m_panel->setGeometry(frame);
    }
    const QUrl url = document->fileUrl();
    m_panel->setWindowFilePath(url.isLocalFile() ? url.toLocalFile() : QString());
    // A document at /work/demo with the short id 1a2b3c4 gives the window title "demo — 1a2b3c4";
    // a document without a URL gives the id alone.
    m_title = url.isEmpty() ? QString() : QFileInfo(url.path()).fileName();
    m_subtitle = first->commit()->oid().shortRawValue();
    m_panel->setWindowTitle(m_title.isEmpty() ? m_subtitle : m_title + QStringLiteral(" — ") + m_subtitle);
    if (m_panel->isHidden()) m_panel->show();
    m_panel->raise();
    return;
  }
  // A close reported during this hide leaves m_isShowing true, so the panel returns by itself once
  // a commit is selected again.
  m_isHiding = true;
  m_panel->hide();
  m_isHiding = false;
}

void CommitInspectorWindowController::windowWillClose() {
  saveFrame();
  if (!m_isHiding) m_isShowing = false;
}

QRect CommitInspectorWindowController::standardFrame(const QRect& defaultFrame) const {
  CommitInspectorContentView* content = m_content ? m_content->view() : nullptr;
  if (!content) return defaultFrame;
  const int fitting = content->fittingSize().height();
  const QRect frame = m_panel->geometry();
  // The height the panel has beyond its content view. With a panel of 520, a view of 500 and a
  // fitting height of 700, the result is 700 + 20 = 720 high, with position and width unchanged.
  const int chrome = frame.height() - content->height();
  return QRect(frame.x(), frame.y(), frame.width(), fitting + chrome);
}

void CommitInspectorWindowController::zoom() {
  const QScreen* screen = m_panel->screen();
  m_panel->setGeometry(standardFrame(screen ? screen->availableGeometry() : m_panel->geometry()));
}

void CommitInspectorWindowController::saveFrame() const {
  platform::UserDefaults::standard().setValue(kFrameKeyPrefix + kFrameAutosaveName, m_panel->geometry());
}

void CommitInspectorWindowController::restoreFrame() {
  const QVariant saved = platform::UserDefaults::standard().value(kFrameKeyPrefix + kFrameAutosaveName);
  // A missing value, or a rectangle without positive width and height, leaves the geometry as it
  // is.
  if (saved.canConvert<QRect>() && saved.toRect().isValid()) m_panel->setGeometry(saved.toRect());
}

}  // namespace vantry
