#pragma once

#include "Keel2Kit/difftool/FileMenuItem.h"

#include <QComboBox>

#include <optional>
#include <vector>

namespace vantry {

// The file switcher above the left pane: a popup of changed files whose
// rows and closed title show the two-tone titles of their items, cut at the
// head when too long so that the file name stays. In single mode it shows
// one entry, without an arrow, and does not open. Choosing a row emits
// `activated`, as a combo box does. Main thread only.
class FilePopupButton : public QComboBox {
  Q_OBJECT

 public:
  explicit FilePopupButton(QWidget* parent = nullptr);

  // Replaces every row; nothing is selected afterwards.
  void setItems(std::vector<FileMenuItem> items);
  const std::vector<FileMenuItem>& items() const { return m_items; }
  // The selected item, or none.
  const FileMenuItem* selectedItem() const;
  // Selects the first item whose relative path equals `relativePath`
  // (plain string equality), or nothing when none does.
  void selectRelativePath(const QString& relativePath);

  bool isSingleMode() const { return m_singleMode; }
  void setSingleMode(bool single);

  // With a single entry, asks the window along the command chain to show
  // its list of files instead.
  void showPopup() override;

  // The parts of the item's title that fit in `width` pixels: cut at the
  // head, behind an ellipsis, so that the file name stays.
  static std::vector<FileMenuItem::Run> visibleRuns(const FileMenuItem& item, const QFontMetrics& metrics,
                                                    int width);
  // The item's title in `rect`, in its two colours (or the highlighted text
  // colour), cut at the head to fit.
  static void drawTitle(QPainter& painter, const QRect& rect, const FileMenuItem& item, bool highlighted);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<FileMenuItem> m_items;
  bool m_singleMode = false;
};

}  // namespace vantry
