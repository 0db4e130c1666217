#pragma once

#include "platform/Subscription.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace vantry {

class CommitInspectorPanel;
class CommitInspectorViewController;
class RepositoryDocument;

// The floating commit inspector: a panel titled after the current
// repository and subtitled with the abbreviated id of its first selected
// commit, showing that commit's card, message and file tree. It follows the
// current document whenever the application or a window becomes active,
// the selection, stash or diff context changes, or the repository
// refreshes, and hides itself while there is no commit to show. A panel the
// user closed stays closed until shown again. Main thread.
class CommitInspectorWindowController : public QObject {
 public:
  // The frame is saved and restored under this name.
  static inline const QString kFrameAutosaveName = QStringLiteral("Commit Inspector");

  explicit CommitInspectorWindowController(QObject* parent = nullptr);
  ~CommitInspectorWindowController() override;

  // The repository document of the active repository window (else of the
  // last one that was active); a test may answer instead.
  void setCurrentDocumentProvider(std::function<RepositoryDocument*()> provider) {
    m_currentDocument = std::move(provider);
  }
  RepositoryDocument* currentDocument();

  CommitInspectorPanel* window() const { return m_panel; }
  CommitInspectorViewController* contentViewController() const { return m_content; }
  bool isShowing() const { return m_isShowing; }
  const QString& title() const { return m_title; }
  const QString& subtitle() const { return m_subtitle; }

  // Opens the panel for the current document; beeps and does nothing when
  // it has nothing selected.
  void showWindow();
  void refreshPanel();
  // The frame zooming gives: the content's full height, growing or
  // shrinking downwards from the current top edge.
  QRect standardFrame(const QRect& defaultFrame) const;
  void zoom();

 private:
  void windowWillClose();
  void observe();
  void saveFrame() const;
  void restoreFrame();

  QPointer<CommitInspectorPanel> m_panel;
  CommitInspectorViewController* m_content;
  std::function<RepositoryDocument*()> m_currentDocument;
  QPointer<QWidget> m_lastRepositoryWindow;
  std::optional<platform::Subscription> m_refreshHelper;
  std::vector<platform::Subscription> m_observers;
  std::vector<QMetaObject::Connection> m_connections;
  bool m_isShowing = false;
  bool m_isHiding = false;
  QString m_title;
  QString m_subtitle;
};

}  // namespace vantry
