#pragma once

#include <QComboBox>
#include <QList>

namespace vantry {

// An editable list of numbers (font sizes) bound to one number. `value` is
// the committed number; `editedValue` follows the text while it is typed,
// when the owner asked to track edits, and else only on commit.
class FloatComboBox : public QComboBox {
  Q_OBJECT

 public:
  FloatComboBox(const QList<double>& items, bool tracksEdits, QWidget* parent = nullptr);

  double value() const { return m_value; }
  double editedValue() const { return m_editedValue; }
  // From the owner: shows the number without announcing anything back.
  void setValue(double value);

  // The shortest text that reads back as `number`, with a decimal point
  // always ("12.0", "11.5").
  static QString text(double number);
  // A decimal number in the C locale, the whole text; none otherwise.
  static std::optional<double> number(const QString& text);

 Q_SIGNALS:
  void valueChanged(double value);
  void editedValueChanged(double value);

 private:
  void showCurrent();
  void selectionChanged(int index);
  void textEdited(const QString& text);
  void editingFinished();
  bool isBeingEdited() const;

  bool m_tracksEdits;
  double m_value = 0;
  double m_editedValue = 0;
  bool m_ignoreSelectionChanges = false;
};

}  // namespace vantry
