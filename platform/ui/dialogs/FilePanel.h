#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

namespace platform::ui {

struct FilePanelOptions {
  QString title;
  QString prompt;  // the title of the confirming button
  QString message;
  QUrl directory;           // where the panel starts; empty: the last place
  QString nameFieldValue;   // saving only
  QStringList nameFilters;  // "Text files (*.txt)"
  bool canChooseFiles = true;
  bool canChooseDirectories = false;
  bool allowsMultipleSelection = false;
};

// Open and save panels. The process uses file dialogs; tests install a panel
// that answers from a script.
class FilePanel {
 public:
  virtual ~FilePanel() = default;

  // `done` gets the chosen items, or none when the user cancelled. With a
  // window the panel is modal for it alone.
  virtual void chooseForOpening(const FilePanelOptions& options, QWidget* window,
                                std::function<void(QList<QUrl>)> done) = 0;
  virtual void chooseForSaving(const FilePanelOptions& options, QWidget* window,
                               std::function<void(std::optional<QUrl>)> done) = 0;

  static FilePanel& current();
  // Not owned; null brings back the file dialogs.
  static void setCurrent(FilePanel* panel);
};

}  // namespace platform::ui
