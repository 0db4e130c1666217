/*
 * Keeps a committed number and an edited number in step with an editable combo box. List choices
 * and finished edits set both numbers before emitting, edited first, so a slot for either signal
 * reads matching values; typing touches only the edited one. The owner's changes go through
 * showCurrent, which silences the selection handler.
 */
#include "UtilityKit/controls/FloatComboBox.h"

#include <QLineEdit>
#include <QLocale>

#include <charconv>
#include <optional>

namespace vantry {

FloatComboBox::FloatComboBox(const QList<double>& items, bool tracksEdits, QWidget* parent)
    : QComboBox(parent), m_tracksEdits(tracksEdits) {
  setEditable(true);
  // Without this, pressing Return would add the typed text to the list.
  setInsertPolicy(QComboBox::NoInsert);
  setCompleter(nullptr);
  for (double item : items) addItem(text(item));
  // Connected after the items are added, because the first item added to an empty combo box
  // becomes current and would be announced as a choice.
  connect(this, &QComboBox::currentIndexChanged, this, &FloatComboBox::selectionChanged);
  connect(lineEdit(), &QLineEdit::textEdited, this, &FloatComboBox::textEdited);
  connect(lineEdit(), &QLineEdit::editingFinished, this, &FloatComboBox::editingFinished);
  showCurrent();
}

QString FloatComboBox::text(double number) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
  QString shortest = QString::fromLatin1(buffer, result.ptr - buffer);
  // A whole number such as 12 comes out as "12" and gains ".0"; "1e+30" already has an exponent
  // and stays as it is.
  if (!shortest.contains(QLatin1Char('.')) && !shortest.contains(QLatin1Char('e')) &&
      !shortest.contains(QLatin1Char('n')))  // inf, nan
    shortest += QLatin1String(".0");
  return shortest;
}

std::optional<double> FloatComboBox::number(const QString& text) {
  bool ok = false;
  const double value = QLocale::c().toDouble(text.trimmed(), &ok);
  if (!ok) return std::nullopt;
  return value;
}

void FloatComboBox::setValue(double value) {
  m_value = value;
  // While the field has focus, the number being typed is kept and only the committed one changes.
  if (!isBeingEdited()) m_editedValue = value;
  showCurrent();
}

bool FloatComboBox::isBeingEdited() const { return lineEdit()->hasFocus(); }

void FloatComboBox::showCurrent() {
  const QString shown = text(isBeingEdited() ? m_editedValue : m_value);
  m_ignoreSelectionChanges = true;
  // A number outside the list gives index -1, which deselects. The text is set afterwards because
  // changing the index rewrites the field.
  setCurrentIndex(findText(shown));
  lineEdit()->setText(shown);
  m_ignoreSelectionChanges = false;
}

void FloatComboBox::selectionChanged(int index) {
  if (m_ignoreSelectionChanges || index < 0) return;
  const std::optional<double> chosen = number(itemText(index));
  if (!chosen) return;
  m_value = *chosen;
  m_editedValue = *chosen;
  Q_EMIT editedValueChanged(m_editedValue);
  Q_EMIT valueChanged(m_value);
}

void FloatComboBox::textEdited(const QString& typed) {
  if (!m_tracksEdits) return;
  if (const std::optional<double> edited = number(typed)) {
    m_editedValue = *edited;
    Q_EMIT editedValueChanged(m_editedValue);
  }
}

void FloatComboBox::editingFinished() {
  // Text that is no number leaves the value as it was.
  const std::optional<double> committed = number(lineEdit()->text());
  if (!committed) {
    showCurrent();
    return;
  }
  m_value = *committed;
  m_editedValue = *committed;
  Q_EMIT editedValueChanged(m_editedValue);
  Q_EMIT valueChanged(m_value);
}

}  // namespace vantry
