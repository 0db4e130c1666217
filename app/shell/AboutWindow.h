#pragma once

#include "app/shell/ApplicationResources.h"

#include <QString>
#include <QWidget>

class QLabel;

namespace vantry::app {

// Who made the application: its icon, name and version, buttons that open
// the acknowledgements and the licence shipped with it, and the copyright
// line. A small window of fixed size, not minimised; it deletes itself when
// closed. The version's tooltip names the build when the Alt key alone was
// held as the window was made.
class AboutWindow : public QWidget {
  Q_OBJECT

 public:
  AboutWindow(ApplicationResources resources, Qt::KeyboardModifiers modifiersWhenMade,
              QWidget* parent = nullptr);

  // The application's version as its line shows it; empty without one.
  static QString versionString();
  // The build the tooltip names; empty when the application has none.
  static QString buildNumber();

  QLabel* versionLabel() const { return m_version; }
  // Opens the resource `name`.pdf in the desktop's viewer; nothing when the
  // application does not ship it.
  void openDocument(const QString& name) const;

 private:
  QWidget* makeDetails();

  ApplicationResources m_resources;
  QLabel* m_version = nullptr;
};

}  // namespace vantry::app
