#pragma once

#include <QString>
#include <QWidgetAction>

namespace vantry {

class SearchField;
class SearchProgressIndicator;

// The repository toolbar's "search" item: the commit search field, with
// the spinner beside it that shows while a search may still bring results.
// The window controller connects both to the window's document. Main
// thread only.
class SearchToolbarItem : public QWidgetAction {
  Q_OBJECT

 public:
  static constexpr int kFieldWidth = 220;  // px, room for a few words and a chip

  SearchToolbarItem(const QString& identifier, QObject* parent = nullptr);

  SearchField* searchField() const { return m_field; }
  SearchProgressIndicator* progressIndicator() const { return m_progressIndicator; }

 private:
  SearchField* m_field;
  SearchProgressIndicator* m_progressIndicator;
};

}  // namespace vantry
