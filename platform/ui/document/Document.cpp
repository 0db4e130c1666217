/*
 * Carries a document through reading, saving, asking and closing, and tracks whether it differs
 * from its file. Reads and saves store a SHA-256 digest of the bytes; saveAsAsking compares it
 * with the file on disk and asks before it writes over foreign changes. Questions and errors go to
 * the current AlertPresenter, whose answers may come after the call returned, so results travel
 * through callbacks. Closing takes two steps: canClose asks, and close then takes down the windows
 * and leaves the controller's list.
 */
#include "platform/ui/document/Document.h"

#include "platform/ui/Localized.h"
#include "platform/ui/dialogs/AlertPresenter.h"
#include "platform/ui/document/DocumentController.h"
#include "platform/ui/document/WindowController.h"

#include "platform/FileWriter.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace platform::ui {

namespace {

QString quoted(const QString& name) { return QChar(0x201C) + name + QChar(0x201D); }

QByteArray digestOf(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// None for a file that is missing or cannot be read.
std::optional<QByteArray> digestOfFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // Reads the device to its end and gives false when reading fails, so a digest of half a file
  // never gets out.
  if (!hash.addData(&file)) return std::nullopt;
  return hash.result();
}

// Where a save of `path` writes: through links, as far as they lead, so a
// linked document stays linked; a link that leads nowhere is written over.
QString writtenPath(const QString& path) {
  QFileInfo info(path);
  // Follows one link a round: a to b to c.txt ends at c.txt after two. The bound stops a circle of
  // links, which still ends on a link and so gives back the path passed in.
  for (int depth = 0; depth < 128 && info.isSymLink(); ++depth) info.setFile(info.symLinkTarget());
  return info.isSymLink() ? path : info.filePath();
}

}  // namespace

Document::Document(QObject* parent) : QObject(parent) {}

Document::~Document() = default;

void Document::setFileUrl(const QUrl& url) {
  // Saving to the same URL therefore emits no fileUrlChanged.
  if (url == m_fileUrl) return;
  m_fileUrl = url;
  Q_EMIT fileUrlChanged(url);
}

QString Document::displayName() const {
  if (m_fileUrl.isEmpty()) return L("document.untitled", "Untitled");
  // A folder's URL may end in a slash, which leaves QUrl no file name.
  const QString name = m_fileUrl.adjusted(QUrl::StripTrailingSlash).fileName();
  return name.isEmpty() ? m_fileUrl.toDisplayString(QUrl::PreferLocalFile) : name;
}

void Document::updateChangeCount(ChangeType change) {
  switch (change) {
    case ChangeType::done:
    case ChangeType::redone:
      setChangeCount(m_changeCount + 1);
      break;
    case ChangeType::undone:
      setChangeCount(m_changeCount - 1);
      break;
    case ChangeType::cleared:
      setChangeCount(0);
      break;
  }
}

void Document::setChangeCount(int count) {
  const bool wasEdited = isEdited();
  m_changeCount = count;
  // Signals only when the count reaches or leaves zero: 1 to 2 is silent, 1 to 0 emits false.
  // Undoing past the saved state gives -1, which counts as edited too.
  if (wasEdited != isEdited()) Q_EMIT editedChanged(isEdited());
}

void Document::read(const QUrl& url, const QString& type) {
  QFile file(url.toLocalFile());
  if (!url.isLocalFile() || !file.open(QIODevice::ReadOnly)) {
    throw DocumentError(
        L("document.error.open", "The document %1 could not be opened.").arg(quoted(url.fileName())),
        file.errorString());
  }
  const QByteArray bytes = file.readAll();
  readData(bytes, type);
  // Comes after readData, so contents it refuses by throwing leave the remembered state as it was.
  rememberFileContents(url, bytes);
}

void Document::readData(const QByteArray& /*data*/, const QString& /*type*/) {
  throw DocumentError(
      L("document.error.open", "The document %1 could not be opened.").arg(quoted(displayName())),
      L("document.error.unreadable-type", "Vantry cannot open files of this kind."));
}

QByteArray Document::data(const QString& /*type*/) const {
  throw DocumentError(
      L("document.error.save", "The document %1 could not be saved.").arg(quoted(displayName())),
      L("document.error.unwritable-type", "Vantry cannot save files of this kind."));
}

QByteArray Document::writeSafely(const QUrl& url, const QString& type) const {
  const QString name = quoted(url.fileName());
  auto failed = [&](const QString& reason) {
    return DocumentError(L("document.error.save", "The document %1 could not be saved.").arg(name), reason);
  };
  if (!url.isLocalFile()) throw failed(L("document.error.not-local", "Only local files can be saved."));
  // The bytes are complete before the file is touched; when data throws, nothing has been written.
  const QByteArray bytes = data(type);
  try {
    FileWriter::write(writtenPath(url.toLocalFile()), bytes);
  } catch (const FileWriteError& error) {
    throw failed(error.message());
  }
  return bytes;
}

bool Document::save() {
  if (m_fileUrl.isEmpty()) return false;
  return saveAs(m_fileUrl, m_fileType);
}

bool Document::saveAs(const QUrl& url, const QString& type) {
  QByteArray written;
  try {
    written = writeSafely(url, type);
  } catch (const DocumentError& error) {
    presentError(error);
    return false;
  }
  // The digest is made from the bytes written, not from the file read again, so a change another
  // program makes right after the write is still noticed. State and type are set before
  // setFileUrl, whose signal may lead observers to read them; the change count is cleared only
  // after that signal.
  rememberFileContents(url, written);
  m_fileType = type;
  setFileUrl(url);
  updateChangeCount(ChangeType::cleared);
  return true;
}

void Document::saveDocument(std::function<void(bool saved)> done) {
  // An untitled document has nowhere to go: the answer is false, and no alert is shown.
  if (m_fileUrl.isEmpty()) return done(false);
  saveAsAsking(m_fileUrl, m_fileType, std::move(done));
}

void Document::saveAsAsking(const QUrl& url, const QString& type, std::function<void(bool saved)> done) {
  // With nothing to ask, the file is written and done has run before this call returns.
  if (!isChangedOnDisk(url)) return done(saveAs(url, type));
  QWidget* window = m_windowControllers.empty() ? nullptr : m_windowControllers.front()->window();
  // The answer may come after the controller let go of the document.
  askToSaveOverChangedFile(
      url, window,
      [guard = QPointer<Document>(this), self = weak_from_this().lock(), url, type, done](bool saveAnyway) {
        // The captured self keeps a shared document alive until the answer. It is null for a
        // document that no shared pointer holds, and guard then tells whether that one still
        // exists.
        if (!guard || !saveAnyway) return done(false);
        done(guard->saveAs(url, type));
      });
}

void Document::askToSaveOverChangedFile(const QUrl& url, QWidget* window,
                                        std::function<void(bool)> answered) const {
  Alert alert;
  alert.messageText = L("document.changed-on-disk.message",
                        "The file %1 has been changed by another application since it was opened or saved.")
                          .arg(quoted(url.fileName()));
  alert.informativeText = L("document.changed-on-disk.informative", "Do you want to save anyway?");
  alert.buttons = {L("document.changed-on-disk.save", "Save Anyway"), L("common.cancel", "Cancel")};
  // Index 0 is Save Anyway, which is also the alert's default button; the order of the buttons
  // above decides what is written over.
  AlertPresenter::current().present(alert, window,
                                    [answered = std::move(answered)](int button) { answered(button == 0); });
}

void Document::askToSaveBeforeClosing(const QString& messageText, QWidget* window,
                                      std::function<void(CloseAnswer)> answered) const {
  // The values are the positions in alert.buttons below, so both orders must change together. An
  // index other than 0 and 2 counts as cancel, so an unexpected answer discards no changes.
  enum Button { saveButton, cancelButton, discardButton };
  Alert alert;
  alert.messageText = messageText;
  alert.informativeText =
      L("document.close.informative", "Your changes will be lost if you don't save them.");
  alert.buttons = {L("document.close.save", "Save"), L("common.cancel", "Cancel"),
                   L("document.close.discard", "Don't Save")};
  AlertPresenter::current().present(alert, window, [answered = std::move(answered)](int button) {
    answered(button == saveButton      ? CloseAnswer::save
             : button == discardButton ? CloseAnswer::discard
                                       : CloseAnswer::cancel);
  });
}

bool Document::isChangedOnDisk(const QUrl& url) const {
  // The remembered state speaks for its own URL only; saving under another name finds no match
  // here and does not ask.
  if (!m_fileState || m_fileState->url != url || !url.isLocalFile()) return false;
  const std::optional<QByteArray> now = digestOfFile(url.toLocalFile());
  // A file remembered as missing has no digest, which differs from every real one, so a file that
  // has appeared there since counts as changed.
  return now && now != m_fileState->digest;
}

void Document::rememberFileContents(const QUrl& url, const QByteArray& bytes) {
  m_fileState = FileState{url, digestOf(bytes)};
}

void Document::rememberFileOnDisk(const QUrl& url) {
  m_fileState = FileState{url, url.isLocalFile() ? digestOfFile(url.toLocalFile()) : std::nullopt};
}

bool Document::revert() {
  try {
    read(m_fileUrl, m_fileType);
  } catch (const DocumentError& error) {
    presentError(error);
    return false;
  }
  // Reached only when read succeeded; after a failure the document stays as edited as it was.
  updateChangeCount(ChangeType::cleared);
  return true;
}

void Document::canClose(std::function<void(bool)> done) {
  if (!isEdited()) {
    done(true);
    return;
  }
  QWidget* window = m_windowControllers.empty() ? nullptr : m_windowControllers.front()->window();
  // The answer may come after the controller let go of the document.
  askToSaveBeforeClosing(
      L("document.close.message", "Do you want to save the changes made to the document %1?")
          .arg(quoted(displayName())),
      window, [this, self = weak_from_this().lock(), done](CloseAnswer answer) {
        switch (answer) {
          case CloseAnswer::save:
            // The save answers done itself, so a save that fails or is cancelled gives false and
            // the document stays open.
            saveDocument(done);
            break;
          case CloseAnswer::discard:
            done(true);
            break;
          case CloseAnswer::cancel:
            done(false);
            break;
        }
      });
}

// Asks nothing about unsaved changes; a caller that wants the question goes through canClose
// first.
void Document::close() {
  auto self = weak_from_this().lock();  // removal below may drop the last owner
  // The list is emptied before the first window closes. If closing a window leads back into
  // removeWindowController, the controller is not found there and is not released a second time.
  std::vector<std::unique_ptr<WindowController>> controllers = std::move(m_windowControllers);
  m_windowControllers.clear();
  // Deleted later: close() may run inside one of these windows' own events.
  for (auto& controller : controllers) {
    controller->closeWindow();
    controller->setDocument(nullptr);
    controller.release()->deleteLater();
  }
  // Observers run while the document is still in its controller's list; leaving the list comes
  // last.
  Q_EMIT closed();
  if (m_controller) m_controller->removeDocument(this);
}

void Document::presentError(const DocumentError& error) const {
  if (error.isCancellation()) return;
  Alert alert;
  alert.style = Alert::Style::critical;
  alert.messageText = error.message();
  alert.informativeText = error.reason();
  QWidget* window = m_windowControllers.empty() ? nullptr : m_windowControllers.front()->window();
  // Nobody waits for the answer, so the Response is empty; a presenter has to test it before
  // calling it, since calling an empty std::function throws.
  AlertPresenter::current().present(alert, window, {});
}

void Document::addWindowController(std::unique_ptr<WindowController> controller) {
  // Set before the window is asked for, so the controller already knows its document by then.
  controller->setDocument(this);
  // The task switcher and the window list tell documents apart by it; a
  // window that names itself otherwise does so later.
  if (QWidget* window = controller->window(); window && window->windowTitle().isEmpty())
    window->setWindowTitle(displayName());
  m_windowControllers.push_back(std::move(controller));
}

void Document::removeWindowController(WindowController* controller) {
  const auto found =
      std::ranges::find_if(m_windowControllers, [&](const auto& held) { return held.get() == controller; });
  if (found == m_windowControllers.end()) return;
  // Ownership is released before the erase, which would otherwise delete the controller at once.
  // The deletion waits for the event loop, so the pointer is still good for setDocument below.
  found->release()->deleteLater();
  m_windowControllers.erase(found);
  controller->setDocument(nullptr);
}

// The pointers are not owned, and they dangle once a removed controller has been deleted; use them
// at once rather than keeping them.
std::vector<WindowController*> Document::windowControllers() const {
  std::vector<WindowController*> controllers;
  for (const auto& controller : m_windowControllers) controllers.push_back(controller.get());
  return controllers;
}

void Document::showWindows() {
  for (const auto& controller : m_windowControllers) controller->showWindow();
}

}  // namespace platform::ui
