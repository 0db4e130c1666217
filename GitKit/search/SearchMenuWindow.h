#pragma once

#include "GitKit/search/SearchMenuItem.h"

#include <QWidget>

namespace vantry {

class SearchMenuTableView;

// The panel of the results menu: a floating window under the search field
// that never takes the keyboard focus, holding the list of rows on a
// rounded background. Made once per field and shown again for every search;
// it closes when the application loses the active state. Main thread only.
class SearchMenuWindow final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCornerRadius = 4;
  // Between the content's edges and the list (the list is 12 points wider
  // than the field, the panel 6 points beyond it on either side).
  static constexpr int kContentInset = 5;
  static constexpr int kFadeDelayMs = 150;
  static constexpr int kFadeDurationMs = 350;

  explicit SearchMenuWindow(QWidget* parent = nullptr);

  SearchMenuTableView* tableView() const { return m_table; }
  const SearchMenuItems& menuItems() const;
  void setMenuItems(SearchMenuItems items);

  bool shouldAnimateClose() const { return m_shouldAnimateClose; }
  void setShouldAnimateClose(bool animate) { m_shouldAnimateClose = animate; }
  bool isAnimatingClose() const { return m_isAnimatingClose; }
  // Closes at once, or fades out when shouldAnimateClose() is set; asked
  // again during a fade it does nothing.
  void closeMenu();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void fadeOut();
  void finishClosing();

  SearchMenuTableView* m_table;
  bool m_shouldAnimateClose = false;
  bool m_isAnimatingClose = false;
};

}  // namespace vantry
