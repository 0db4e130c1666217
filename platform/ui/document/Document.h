#pragma once

#include "platform/ui/commands/Responder.h"
#include "platform/ui/document/DocumentError.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform::ui {

class DocumentController;
class WindowController;

// One open document: where it lives, its type, whether it has unsaved
// changes, and the windows that show it. Saving goes through
// platform::FileWriter, so a failed save leaves the old file as it was. A
// document remembers what its file held when it read or last saved it, so
// that a save over a file another program changed since asks first.
// Documents take part in the command chain after their window's
// controller. Main thread only; held by the document controller through a
// shared pointer.
class Document : public QObject, public CommandTable, public std::enable_shared_from_this<Document> {
  Q_OBJECT

 public:
  enum class ChangeType { done, undone, redone, cleared };

  explicit Document(QObject* parent = nullptr);
  ~Document() override;

  QUrl fileUrl() const { return m_fileUrl; }
  void setFileUrl(const QUrl& url);
  QString fileType() const { return m_fileType; }
  void setFileType(const QString& type) { m_fileType = type; }
  // The file name, or "Untitled" for a document that was never saved.
  virtual QString displayName() const;

  // Changes since the last save or revert: done and redone count up, undone
  // counts down, cleared marks the current state as saved.
  int changeCount() const { return m_changeCount; }
  bool isEdited() const { return m_changeCount != 0; }
  void updateChangeCount(ChangeType change);

  // Loads the document from `url`; the default reads the file whole, hands
  // its bytes to readData and remembers them as the file's state. Throws
  // DocumentError.
  virtual void read(const QUrl& url, const QString& type);

  // Each writes at once and returns false after presenting the error,
  // leaving the document and the file on disk as they were. A link at the
  // file is written through to the file it names.
  bool save();
  bool saveAs(const QUrl& url, const QString& type);
  // saveAs as the user asks for it: when `url` is the file the document
  // remembers and another program has changed that file since, it first
  // asks (Save Anyway, Cancel); Cancel writes nothing. A file that is gone
  // or a name never read has nothing to lose and is written at once.
  // `done` gets whether the file was written.
  void saveAsAsking(const QUrl& url, const QString& type, std::function<void(bool saved)> done);
  // What the Save command and the close alert's Save do, ending with
  // whether the document was written: the default writes to its file,
  // asking as saveAsAsking does; a document that can be untitled first asks
  // where.
  virtual void saveDocument(std::function<void(bool saved)> done);
  bool revert();

  // Whether the file at `url` now holds something other than what the
  // document remembers of it; false for a file it remembers nothing of, and
  // for one that is gone or cannot be read.
  bool isChangedOnDisk(const QUrl& url) const;

  // Asks the user about unsaved changes (save, don't save, cancel) and
  // answers through `done`: true when the document may close. A document
  // without changes answers at once. A document class with its own rules
  // for closing (what closing means to others) decides here; the close
  // button of its last window comes through this.
  virtual void canClose(std::function<void(bool)> done);
  // Closes every window and leaves the document controller that holds it.
  void close();

  // Shows `error` as an alert, a sheet on the document's first window when it
  // has one.
  void presentError(const DocumentError& error) const;

  // The windows: the default makes none.
  virtual void makeWindowControllers() {}
  void addWindowController(std::unique_ptr<WindowController> controller);
  // Detaches and deletes `controller` later; the window is not closed.
  void removeWindowController(WindowController* controller);
  std::vector<WindowController*> windowControllers() const;
  void showWindows();

 Q_SIGNALS:
  void editedChanged(bool edited);
  void fileUrlChanged(const QUrl& url);
  void closed();

 protected:
  // The default implementations refuse: a document class overrides the pair
  // it supports. Both throw DocumentError.
  virtual void readData(const QByteArray& data, const QString& type);
  virtual QByteArray data(const QString& type) const;

  // Remembers the file at `url` as holding `bytes` (read or written by the
  // document itself); later saves to that file compare against it.
  void rememberFileContents(const QUrl& url, const QByteArray& bytes);
  // As rememberFileContents with what the file holds now; a file that is
  // missing is remembered as missing.
  void rememberFileOnDisk(const QUrl& url);

  // The questions every document asks, as a sheet on `window`, before it
  // writes over a file another program changed (`answered` gets whether to
  // save anyway) and before a document with changes closes.
  enum class CloseAnswer { save, cancel, discard };
  void askToSaveOverChangedFile(const QUrl& url, QWidget* window, std::function<void(bool)> answered) const;
  void askToSaveBeforeClosing(const QString& messageText, QWidget* window,
                              std::function<void(CloseAnswer)> answered) const;

 private:
  friend class DocumentController;

  // A fingerprint of a file's bytes; none for a missing file.
  struct FileState {
    QUrl url;
    std::optional<QByteArray> digest;
  };

  // The bytes written. Throws DocumentError.
  QByteArray writeSafely(const QUrl& url, const QString& type) const;
  void setChangeCount(int count);

  QUrl m_fileUrl;
  QString m_fileType;
  int m_changeCount = 0;
  std::optional<FileState> m_fileState;  // the file as the document last read or wrote it
  std::vector<std::unique_ptr<WindowController>> m_windowControllers;
  DocumentController* m_controller = nullptr;  // the one whose list holds this document
};

}  // namespace platform::ui
