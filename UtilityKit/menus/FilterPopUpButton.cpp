#include "UtilityKit/menus/FilterPopUpButton.h"

#include "UtilityKit/menus/MenuFilterWindow.h"

#include <QKeyEvent>
#include <QMenu>
#include <QProxyStyle>

namespace vantry {

namespace {

class ScrollingMenuStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == QStyle::SH_Menu_Scrollable) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

}  // namespace

// The ordinary menu: hands the first typed character to the button instead
// of jumping to an item by its mnemonic.
class FilterPopUpButton::FilterMenu : public QMenu {
 public:
  explicit FilterMenu(FilterPopUpButton* button) : QMenu(button), m_button(button) {
    // A long list scrolls in one column, as the filter list that replaces it
    // does, instead of spreading over columns as wide as the screen.
    auto* style = new ScrollingMenuStyle();
    style->setParent(this);
    setStyle(style);
  }

  static bool startsFilter(const QString& text) {
    if (text.isEmpty()) return false;
    const QChar first = text.front();
    return first.isLetterOrNumber() || first.isPunct();
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (!startsFilter(event->text())) {
      QMenu::keyPressEvent(event);
      return;
    }
    m_button->openFilterWindow(event->text());
  }

 private:
  FilterPopUpButton* m_button;
};

FilterPopUpButton::FilterPopUpButton(QWidget* parent) : QPushButton(parent), m_menu(new FilterMenu(this)) {
  m_menu->setMinimumWidth(kMinimumMenuWidth);
  connect(this, &QPushButton::clicked, this, &FilterPopUpButton::openMenu);
  connect(m_menu, &QMenu::aboutToHide, this, [this] { m_menuOpen = false; });
  connect(m_menu, &QMenu::triggered, this, [this](QAction* item) { select(item); });
}

FilterPopUpButton::~FilterPopUpButton() { delete m_filterWindow.data(); }

QMenu* FilterPopUpButton::menu() const { return m_menu; }

void FilterPopUpButton::openMenu() {
  m_menu->clear();
  m_menu->addActions(m_unfilteredItems);
  QAction* current = itemToSelect();
  if (current) m_menu->setActiveAction(current);
  m_itemToSelectWhenFilteredMenuCloses = m_selected;
  m_menuOpen = true;
  m_menu->popup(mapToGlobal(QPoint(0, height())), current);
}

void FilterPopUpButton::openFilterWindow(const QString& typed) {
  const QRect menuGeometry = m_menu->geometry();
  m_menu->close();
  m_filterWindow = new MenuFilterWindow(this, typed, menuGeometry);
  m_filterWindow->setAttribute(Qt::WA_DeleteOnClose);
  connect(m_filterWindow, &MenuFilterWindow::closed, this,
          [this] { select(m_itemToSelectWhenFilteredMenuCloses); });
  m_filterWindow->show();
}

void FilterPopUpButton::commit(QAction* item) {
  m_itemToSelectWhenFilteredMenuCloses = item;
  item->trigger();
}

void FilterPopUpButton::select(QAction* item) {
  if (!item) return;
  m_selected = item;
  // A button reads "&" as its mnemonic marker as a menu does.
  setText(FilteredMenuModel::plainTitle(item).replace(QLatin1Char('&'), QStringLiteral("&&")));
}

}  // namespace vantry
