#include "platform/ui/dialogs/FilePanel.h"

#include "platform/ui/Localized.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace platform::ui {

namespace {

// An open panel from which folders and files may both be chosen, which no
// mode of Qt's own gives: in its folder mode, which lists files too and
// chooses the folder shown when nothing is selected, a chosen file is taken
// as well, and the Open button, which that mode disables for a file, is
// enabled for it. Only Qt's own dialog lets the choice be checked here, so
// the desktop's native one is not used.
class FilesAndFoldersDialog final : public QFileDialog {
 public:
  FilesAndFoldersDialog(QWidget* parent, const QString& title, bool allowsMultipleSelection)
      : QFileDialog(parent, title), m_allowsMultipleSelection(allowsMultipleSelection) {
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::Directory);
  }

  void accept() override {
    const QStringList chosen = selectedFiles();
    // Folders, "..", and names that are not there (which it reports) take
    // Qt's own way.
    if (!choosesFiles(chosen)) {
      QFileDialog::accept();
      return;
    }
    QDialog::accept();
  }

 protected:
  // Qt's folder mode selects one item at a time; its widgets exist by now.
  void showEvent(QShowEvent* event) override {
    QFileDialog::showEvent(event);
    if (m_allowsMultipleSelection) {
      for (auto* view : findChildren<QAbstractItemView*>())
        if (view->objectName() == QLatin1String("listView") ||
            view->objectName() == QLatin1String("treeView"))
          view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    if (const auto* buttons = findChild<QDialogButtonBox*>(); buttons && !m_open) {
      m_open = buttons->button(QDialogButtonBox::Open);
      if (m_open) m_open->installEventFilter(this);
    }
    enableOpenForFiles();
  }

  // Qt sets the button's state on every change of the selection or the
  // name typed; a file chosen turns it back on.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_open && event->type() == QEvent::EnabledChange) enableOpenForFiles();
    return QFileDialog::eventFilter(watched, event);
  }

 private:
  // Existing items of which one at least is a file.
  static bool choosesFiles(const QStringList& chosen) {
    return !chosen.isEmpty() &&
           std::ranges::all_of(chosen, [](const QString& path) { return QFileInfo::exists(path); }) &&
           std::ranges::any_of(chosen, [](const QString& path) { return !QFileInfo(path).isDir(); });
  }
  void enableOpenForFiles() {
    if (m_open && !m_open->isEnabled() && choosesFiles(selectedFiles())) m_open->setEnabled(true);
  }

  bool m_allowsMultipleSelection;
  QPointer<QPushButton> m_open;
};

class FileDialogPanel final : public FilePanel {
 public:
  void chooseForOpening(const FilePanelOptions& options, QWidget* window,
                        std::function<void(QList<QUrl>)> done) override {
    QFileDialog* dialog = nullptr;
    if (options.canChooseDirectories && options.canChooseFiles) {
      dialog = new FilesAndFoldersDialog(window, options.title, options.allowsMultipleSelection);
      configure(*dialog, options, QFileDialog::AcceptOpen);
      // Qt's folder mode would say "Choose", "Directory:" and, for the
      // only type it lists, "Directories".
      if (options.prompt.isEmpty()) dialog->setLabelText(QFileDialog::Accept, L("file-panel.open", "&Open"));
      dialog->setLabelText(QFileDialog::FileName, L("file-panel.name", "&Name:"));
      if (options.nameFilters.isEmpty()) {
        for (const char* row : {"fileTypeLabel", "fileTypeCombo"})
          if (auto* widget = dialog->findChild<QWidget*>(QLatin1String(row))) widget->hide();
      }
    } else {
      dialog = new QFileDialog(window, options.title);
      configure(*dialog, options, QFileDialog::AcceptOpen);
      if (options.canChooseDirectories) {
        dialog->setFileMode(QFileDialog::Directory);
      } else {
        dialog->setFileMode(options.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                            : QFileDialog::ExistingFile);
      }
    }
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
      done(result == QDialog::Accepted ? dialog->selectedUrls() : QList<QUrl>{});
    });
    dialog->open();
  }

  void chooseForSaving(const FilePanelOptions& options, QWidget* window,
                       std::function<void(std::optional<QUrl>)> done) override {
    auto* dialog = new QFileDialog(window, options.title);
    configure(*dialog, options, QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (!options.nameFieldValue.isEmpty()) dialog->selectFile(options.nameFieldValue);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
      const QList<QUrl> urls = dialog->selectedUrls();
      if (result == QDialog::Accepted && !urls.isEmpty()) {
        done(urls.front());
      } else {
        done(std::nullopt);
      }
    });
    dialog->open();
  }

 private:
  static void configure(QFileDialog& dialog, const FilePanelOptions& options, QFileDialog::AcceptMode mode) {
    dialog.setAttribute(Qt::WA_DeleteOnClose);
    dialog.setAcceptMode(mode);
    if (!options.directory.isEmpty()) dialog.setDirectoryUrl(options.directory);
    if (!options.prompt.isEmpty()) dialog.setLabelText(QFileDialog::Accept, options.prompt);
    if (!options.nameFilters.isEmpty()) dialog.setNameFilters(options.nameFilters);
    dialog.setWindowModality(dialog.parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
  }
};

FilePanel* g_panel = nullptr;

}  // namespace

FilePanel& FilePanel::current() {
  static FileDialogPanel dialogs;
  return g_panel ? *g_panel : dialogs;
}

void FilePanel::setCurrent(FilePanel* panel) { g_panel = panel; }

}  // namespace platform::ui
