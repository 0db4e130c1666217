#pragma once

#include "UtilityKit/controls/Toolbar.h"

#include <QPointer>
#include <QString>

namespace vantry {

class Keel2BaseRepoWindowController;

// The toolbar of a repository window. Its configuration, whether it is
// shown, is kept under its identifier, the class name of the window's
// document, so that each kind of repository window keeps its own. Main
// thread only.
class BaseRepoToolbar : public Toolbar {
  Q_OBJECT

 public:
  explicit BaseRepoToolbar(QWidget* parent = nullptr);

  // The controller that builds the items; held weakly.
  void setDelegate(Keel2BaseRepoWindowController* delegate);
  Keel2BaseRepoWindowController* delegate() const;

  // The class name of the delegate's document when it has one, else the
  // toolbar's object name.
  QString identifier() const;
  // The user default the shown state is kept under.
  QString configurationKey() const;

  // Shows or hides the toolbar as the saved configuration says; nothing
  // without one.
  void restoreConfiguration();
  void saveConfiguration() const;

 private:
  QPointer<Keel2BaseRepoWindowController> m_delegate;
};

}  // namespace vantry
