#include "Keel2Kit/window/InfoTabViewController.h"

#include "GitKit/document/PlaceholderView.h"
#include "GitKit/historyview/inspector/CommitInspectorContentView.h"
#include "GitKit/historyview/inspector/CommitInspectorViewController.h"
#include "platform/ui/Localized.h"

namespace vantry {

InfoTabViewController::InfoTabViewController(QWidget* parent)
    : QStackedWidget(parent), m_inspector(new CommitInspectorViewController(this)) {
  setObjectName(QStringLiteral("InfoTabView"));
  auto* placeholder = new PlaceholderView(
      {QStringLiteral("folder"), platform::ui::L("placeholder.no-changes", "No Changes")}, this);
  m_placeholderIndex = addWidget(placeholder);
  showPlaceholder();
}

PlaceholderView* InfoTabViewController::placeholder() const {
  return qobject_cast<PlaceholderView*>(widget(m_placeholderIndex));
}

void InfoTabViewController::showPlaceholder() { setCurrentIndex(m_placeholderIndex); }

void InfoTabViewController::showCommitInspector() {
  // The inspector's views are made when first shown: the pane starts
  // collapsed, and every window would otherwise build them on opening. A
  // hidden pane shows the inspector when it appears in any case.
  if (!isVisible()) return;
  if (m_inspectorIndex < 0) m_inspectorIndex = addWidget(m_inspector->view());
  setCurrentIndex(m_inspectorIndex);
}

void InfoTabViewController::viewDidAppear() {
  m_inspector->setIncludeFileList(true);
  showCommitInspector();
}

void InfoTabViewController::showEvent(QShowEvent* event) {
  QStackedWidget::showEvent(event);
  viewDidAppear();
}

}  // namespace vantry
