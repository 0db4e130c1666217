#pragma once

#include "platform/ui/controls/Popover.h"

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace vantry {

class FileFilterOptions;
class FileListFilterState;

// The one-line bar above a changed-files list: an options button that
// opens the extension and change-kind options, a search field for file
// names, and a clear button while a filter is active. It edits the filter
// state its owner hands it (the same one the list's controller reads) and
// keeps the search field's focus and the state's focus flag in step.
// Main thread.
class FileListFilter : public QWidget {
  Q_OBJECT

 public:
  explicit FileListFilter(FileListFilterState* state, QWidget* parent = nullptr);

  FileListFilterState* state() const { return m_state; }
  QToolButton* optionsButton() const { return m_options; }
  QLineEdit* searchField() const { return m_search; }
  QToolButton* clearButton() const { return m_clear; }

  bool isShowingPopover() const { return m_popover != nullptr; }
  // Opens the options, or closes them when open; nothing while the button
  // is disabled.
  void toggleOptions();
  // The options shown in the open popover; null when closed.
  FileFilterOptions* options() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();

  FileListFilterState* m_state;
  QToolButton* m_options;
  QLineEdit* m_search;
  QToolButton* m_clear;
  QPointer<platform::ui::Popover> m_popover;
};

}  // namespace vantry
