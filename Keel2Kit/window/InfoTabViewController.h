#pragma once

#include <QStackedWidget>

namespace vantry {

class PlaceholderView;

// The info pane of a repository window, the main split's last item. Until
// the pane gets its commit inspector it holds the "No Changes"
// placeholder, a folder above the text, which the documents show when
// there is nothing to list. Main thread only.
class InfoTabViewController : public QStackedWidget {
  Q_OBJECT

 public:
  explicit InfoTabViewController(QWidget* parent = nullptr);

  int placeholderIndex() const { return m_placeholderIndex; }
  PlaceholderView* placeholder() const;
  void showPlaceholder();

 private:
  int m_placeholderIndex = 0;
};

}  // namespace vantry
