/*
 * Turns a menu's actions and a filter text into the rows of a filterable list. Each setter stores
 * its value and rebuilds the rows through updateRows(), which announces them with rowsChanged();
 * an unchanged value stops before that. rowsFor() and plainTitle() are static and work from their
 * arguments alone.
 */
#include "UtilityKit/menus/FilteredMenuModel.h"

#include <QAction>

namespace vantry {

FilteredMenuModel::FilteredMenuModel(QObject* parent) : QObject(parent) {}

void FilteredMenuModel::setUnfilteredMenuItems(const QList<QAction*>& items) {
  if (items == m_items) return;
  m_items = items;
  updateRows();
}

void FilteredMenuModel::setFilterText(const QString& text) {
  if (text == m_filterText) return;
  m_filterText = text;
  updateRows();
}

void FilteredMenuModel::setInitialCharacters(const QString& characters) {
  if (!characters.isEmpty()) setFilterText(characters);
}

void FilteredMenuModel::updateRows() {
  m_rows = rowsFor(m_items, m_filterText);
  Q_EMIT rowsChanged();
}

QString FilteredMenuModel::plainTitle(const QAction* item) {
  // "&&" is a literal ampersand; a single "&" marks the mnemonic.
  const QString text = item->text();
  QString title;
  title.reserve(text.size());
  // A pair leaves one ampersand and a lone one is dropped: "Save && E&xit" becomes "Save & Exit".
  for (qsizetype index = 0; index < text.size(); ++index) {
    if (text[index] == QLatin1Char('&')) {
      if (index + 1 < text.size() && text[index + 1] == QLatin1Char('&')) {
        title += QLatin1Char('&');
        ++index;
      }
      continue;
    }
    title += text[index];
  }
  return title;
}

std::vector<FilteredMenuModel::Row> FilteredMenuModel::rowsFor(const QList<QAction*>& items,
                                                               const QString& filterText) {
  // Spaces alone trim to an empty query, which turns title matching off.
  const QString query = filterText.trimmed().toLower().normalized(QString::NormalizationForm_C);
  // The field's row is there even when nothing matches, so a caller can skip it by position.
  std::vector<Row> rows{Row{}};
  for (QAction* item : items) {
    if (!item || item->isSeparator()) continue;
    if (!query.isEmpty() && !plainTitle(item)
                                 .toLower()
                                 .normalized(QString::NormalizationForm_C)
                                 .contains(query, Qt::CaseSensitive))
      continue;
    rows.push_back(Row{item});
  }
  return rows;
}

}  // namespace vantry
