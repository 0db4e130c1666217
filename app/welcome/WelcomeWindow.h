#pragma once

#include "app/welcome/RecentDocuments.h"

#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include <functional>
#include <optional>

class QListWidget;
class QMimeData;
class QLabel;
class QStackedWidget;

namespace vantry::app {

class DocumentController;

// The start screen while no document is open: the application's name and
// version with the two start actions, and the recent documents beside them.
// A window without a title bar that its background drags, with a small
// close button of its own; it deletes itself when closed. Opening goes
// through the document controller.
class WelcomeWindow : public QWidget {
  Q_OBJECT

 public:
  explicit WelcomeWindow(DocumentController& documents, QWidget* parent = nullptr);

  RecentDocuments& recentDocuments() { return m_recentDocuments; }
  // Rebuilds the list from the document controller's recent documents,
  // checking each again; the list changes when that read comes back.
  void reloadRecentDocuments();
  // Opens the selected item; nothing when the selection names no item.
  void openSelected();
  void open(const RecentDocument& document);

  // Takes what is dropped on the window or pasted into it; answers whether
  // it was taken.
  using PasteboardOpener = std::function<bool(const QMimeData&)>;
  void setPasteboardOpener(PasteboardOpener opener) { m_openPasteboard = std::move(opener); }
  // Files and text are offered to the opener; anything else is refused.
  static bool acceptsPasteboard(const QMimeData& offered);
  bool openPasteboard(const QMimeData& offered);

  // "Version " and the application's version; empty without one.
  static QString versionString(const QString& prefix = QStringLiteral("Version "));

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QPixmap applicationIcon() const;
  QWidget* makeWelcomeView();
  QWidget* makeRecentList();
  void showRecentDocuments();
  void showSelection();

  DocumentController& m_documents;
  RecentDocuments m_recentDocuments;
  QStackedWidget* m_listStack = nullptr;
  QListWidget* m_list = nullptr;
  std::optional<QPoint> m_dragOffset;
  PasteboardOpener m_openPasteboard;
};

}  // namespace vantry::app
