#pragma once

#include "GitKit/difftext/TextBlockDecoratorView.h"

namespace vantry {

// The base of the file-header overlays: a header hides itself while the
// floating header at the top of the diff shows the same file. Main thread.
class HeaderDecoratorView : public TextBlockDecoratorView {
  Q_OBJECT

 public:
  HeaderDecoratorView();

  bool isReplacedByFloatingView() const { return m_replacedByFloatingView; }
  // A change refreshes the header.
  void setReplacedByFloatingView(bool replaced);

  void refresh() override;
  // The base refresh, then hidden while the floating header stands in.
  virtual void updateHeader();
  // A recycled header shows its file again, whichever file that is.
  void prepareForReuse() override;

 private:
  bool m_replacedByFloatingView = false;
};

}  // namespace vantry
