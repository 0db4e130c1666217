#pragma once

#include "platform/ui/commands/Responder.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <memory>

namespace platform::ui {

class Document;

// Owns one top-level window and knows the document it shows. The window's
// close button and performClose() route through here: closing the last
// window of a document asks the document whether it may close. Takes part in
// the command chain after the window's widgets.
class WindowController : public QObject, public CommandTable {
  Q_OBJECT

 public:
  // Takes ownership of `window`.
  explicit WindowController(std::unique_ptr<QWidget> window, QObject* parent = nullptr);
  ~WindowController() override;

  // The controller of a top-level window, or null.
  static WindowController* of(const QWidget* window);

  QWidget* window() const { return m_window.data(); }
  Document* document() const { return m_document; }
  // The document follows its window's controller in the command chain.
  Responder* nextResponder() const override;

  // Where a window frame is allowed to go: inside the available area of the
  // screen that holds its centre, else of the screen it overlaps most, else
  // of the first area (the primary screen). A frame larger than the area is
  // shrunk to it. `areas` empty leaves the frame as it is.
  static QRect constrainedFrame(const QRect& frame, const QList<QRect>& areas);
  // Moves and, when needed, shrinks `window` so that its frame lies inside
  // the available area of the screens there are now.
  static void keepOnScreen(QWidget& window);
  // Restores a frame saved with saveGeometry(), kept on screen.
  static void restoreFrame(QWidget& window, const QByteArray& saved);
  // Offsets `window` right and down from `from`, kept on screen.
  static void cascade(QWidget& window, const QWidget& from, int offset);

  void showWindow();
  // What the close button does: asks the document when this is its last
  // window, then closes.
  void performClose();
  // Closes the window without asking; the document is left alone.
  void closeWindow();

 Q_SIGNALS:
  void windowWillClose();

 protected:
  // Whether closing this window closes its document too; the default: when
  // no other window shows it.
  virtual bool closesDocument() const;

 private:
  friend class Document;
  class CloseFilter;

  void setDocument(Document* document) { m_document = document; }

  QPointer<QWidget> m_window;
  Document* m_document = nullptr;  // owns this controller when set
  bool m_closing = false;
};

}  // namespace platform::ui
