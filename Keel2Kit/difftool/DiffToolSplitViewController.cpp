#include "Keel2Kit/difftool/DiffToolSplitViewController.h"

#include "Keel2Kit/difftool/DiffToolViewController.h"

namespace vantry {

DiffToolSplitViewController::DiffToolSplitViewController(QWidget* parent)
    : QSplitter(Qt::Horizontal, parent) {
  setObjectName(QStringLiteral("DiffToolSplitView"));
  setChildrenCollapsible(false);
  addWidget(new DiffToolViewController(this));
  setCollapsible(count() - 1, false);
}

DiffToolViewController* DiffToolSplitViewController::diffToolViewController() const {
  for (int i = 0; i < count(); ++i)
    if (auto* found = qobject_cast<DiffToolViewController*>(widget(i))) return found;
  return nullptr;
}

}  // namespace vantry
