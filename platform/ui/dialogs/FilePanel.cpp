#include "platform/ui/dialogs/FilePanel.h"

#include <QFileDialog>

namespace platform::ui {

namespace {

class FileDialogPanel final : public FilePanel {
 public:
  void chooseForOpening(const FilePanelOptions& options, QWidget* window,
                        std::function<void(QList<QUrl>)> done) override {
    QFileDialog* dialog = makeDialog(options, window, QFileDialog::AcceptOpen);
    if (options.canChooseDirectories && !options.canChooseFiles) {
      dialog->setFileMode(QFileDialog::Directory);
    } else {
      dialog->setFileMode(options.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                          : QFileDialog::ExistingFile);
    }
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
      done(result == QDialog::Accepted ? dialog->selectedUrls() : QList<QUrl>{});
    });
    dialog->open();
  }

  void chooseForSaving(const FilePanelOptions& options, QWidget* window,
                       std::function<void(std::optional<QUrl>)> done) override {
    QFileDialog* dialog = makeDialog(options, window, QFileDialog::AcceptSave);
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
  static QFileDialog* makeDialog(const FilePanelOptions& options, QWidget* window,
                                 QFileDialog::AcceptMode mode) {
    auto* dialog = new QFileDialog(window, options.title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(mode);
    if (!options.directory.isEmpty()) dialog->setDirectoryUrl(options.directory);
    if (!options.prompt.isEmpty()) dialog->setLabelText(QFileDialog::Accept, options.prompt);
    if (!options.nameFilters.isEmpty()) dialog->setNameFilters(options.nameFilters);
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    return dialog;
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
