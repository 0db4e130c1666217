#pragma once

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace vantry {

// A titled box of settings: a symbol in the secondary label colour and a
// bold title above a framed row of controls with 10 points of padding.
class SettingsGroupBox : public QWidget {
  Q_OBJECT

 public:
  SettingsGroupBox(const QString& title, const QString& symbol, QWidget* parent = nullptr);

  QString title() const;
  // The row the controls go into, centred vertically.
  QHBoxLayout* contentLayout() const { return m_content; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void tintSymbol();

  QString m_symbol;
  QLabel* m_symbolLabel;
  QLabel* m_titleLabel;
  QHBoxLayout* m_content;
};

}  // namespace vantry
