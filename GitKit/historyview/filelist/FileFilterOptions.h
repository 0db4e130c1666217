#pragma once

#include "GitKit/historyview/filelist/FileListFilterState.h"

#include <QAbstractButton>
#include <QWidget>

#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QVBoxLayout;

namespace vantry {

// The options of the changed-files filter, shown in a popover under the
// bar's options button: an "All" checkbox (mixed while some extensions are
// off) over one checkbox per extension, and a row of toggles for the four
// kinds of change with a caption naming the hovered one. Made anew each
// time the popover opens; everything it changes is the filter state's.
// Main thread.
class FileFilterOptions : public QWidget {
  Q_OBJECT

 public:
  using ChangeType = FileListFilterState::ChangeType;

  // One toggle of a kind of change.
  class ChangeTypeButton : public QAbstractButton {
   public:
    ChangeTypeButton(FileFilterOptions* options, ChangeType type);
    ChangeType type() const { return m_type; }
    QSize sizeHint() const override;
    static constexpr int kWidth = 36;

   protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

   private:
    FileFilterOptions* m_options;
    ChangeType m_type;
  };

  explicit FileFilterOptions(FileListFilterState* state, QWidget* parent = nullptr);

  FileListFilterState* state() const { return m_state; }
  std::optional<ChangeType> hoverState() const { return m_hoverState; }
  void setHoverState(std::optional<ChangeType> type);

  QCheckBox* allCheckBox() const { return m_all; }
  const std::vector<QCheckBox*>& extensionCheckBoxes() const { return m_extensions; }
  QLabel* caption() const { return m_caption; }
  const std::vector<ChangeTypeButton*>& changeTypeButtons() const { return m_buttons; }

 private:
  void rebuildExtensions();
  void refresh();

  FileListFilterState* m_state;
  std::optional<ChangeType> m_hoverState;
  QCheckBox* m_all;
  QWidget* m_extensionList;
  QVBoxLayout* m_extensionLayout;
  std::vector<QCheckBox*> m_extensions;
  std::vector<QString> m_extensionNames;
  QLabel* m_caption;
  std::vector<ChangeTypeButton*> m_buttons;
};

}  // namespace vantry
