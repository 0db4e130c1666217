#pragma once

#include <QString>
#include <QWidget>

#include <chrono>

class QLabel;
class QPushButton;

namespace vantry {

// A titled object id of the summary card. Clicking the id puts it on the
// clipboard as plain text and shows "Copied" in its place for a moment,
// during which there is nothing to click. Main thread.
class SHAView : public QWidget {
 public:
  static constexpr std::chrono::milliseconds kCopiedDuration{1200};

  // `title` is already localised; `value` is shown whole.
  SHAView(const QString& title, const QString& value, QWidget* parent = nullptr);

  const QString& value() const { return m_value; }
  bool didCopy() const { return m_didCopy; }
  bool isHovering() const { return m_isHovering; }

  // What a click on the id does.
  void copy();

  QLabel* titleLabel() const { return m_titleLabel; }
  QPushButton* valueButton() const { return m_valueButton; }
  QLabel* copiedLabel() const { return m_copiedLabel; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setDidCopy(bool didCopy);
  void setHovering(bool hovering);

  QString m_value;
  bool m_didCopy = false;
  bool m_isHovering = false;
  QLabel* m_titleLabel;
  QPushButton* m_valueButton;
  QLabel* m_copiedLabel;
};

}  // namespace vantry
