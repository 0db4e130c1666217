/*
 * Puts a progress indicator and a search field side by side in one widget and makes that the
 * toolbar action's default widget.
 */
#include "Keel2Kit/window/SearchToolbarItem.h"

#include "GitKit/search/SearchField.h"
#include "GitKit/search/SearchProgressIndicator.h"
#include "platform/ui/Localized.h"

#include <QHBoxLayout>

namespace vantry {

using platform::ui::L;

// Both children start without a parent; adding them to the layout makes them children of the view,
// which the action owns through setDefaultWidget().
SearchToolbarItem::SearchToolbarItem(const QString& identifier, QObject* parent)
    : QWidgetAction(parent), m_field(new SearchField), m_progressIndicator(new SearchProgressIndicator) {
  setObjectName(identifier);
  setText(L("Search Commits", "Search Commits"));
  setToolTip(L("Search commits", "Search commits"));

  auto* view = new QWidget;
  view->setObjectName(identifier);
  auto* layout = new QHBoxLayout(view);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  // Hidden until a search runs; its place stays, so that the field does not
  // move when it fades in.
  QSizePolicy keepsPlace = m_progressIndicator->sizePolicy();
  keepsPlace.setRetainSizeWhenHidden(true);
  m_progressIndicator->setSizePolicy(keepsPlace);
  // Pinned to its size hint, so the layout neither stretches nor squeezes it.
  m_progressIndicator->setFixedSize(m_progressIndicator->sizeHint());
  m_progressIndicator->hide();
  layout->addWidget(m_progressIndicator);
  m_field->setObjectName(QStringLiteral("searchField"));
  // The tool tip, and the accessible name below, are read back from the action, so its texts must
  // be set before this point.
  m_field->setToolTip(toolTip());
  m_field->setAccessibleName(text());
  m_field->setMinimumWidth(kFieldWidth);
  layout->addWidget(m_field);
  setDefaultWidget(view);
}

}  // namespace vantry
