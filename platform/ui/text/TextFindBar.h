#pragma once

#include <QWidget>

class QLineEdit;

namespace platform::ui {

// The find bar of a text view: a search field with buttons for the
// previous and the next match. Return finds the next match, Shift+Return the
// previous one, Escape closes the bar; the view does the finding.
class TextFindBar : public QWidget {
  Q_OBJECT

 public:
  explicit TextFindBar(QWidget* parent = nullptr);

  QString needle() const;
  void setNeedle(const QString& needle);
  void focusField();
  // Asks for the next (or previous) match of the field's text.
  void find(bool backwards);
  // True only while a find bar performs a find, in whichever window: text
  // views that keep their text from the find answer that they are
  // read-only then. Main thread only.
  static bool isPerformingFindAction();

 Q_SIGNALS:
  void findRequested(const QString& needle, bool backwards);
  void closeRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* m_field;
};

}  // namespace platform::ui
