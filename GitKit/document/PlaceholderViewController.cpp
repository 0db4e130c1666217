#include "GitKit/document/PlaceholderViewController.h"

#include "GitKit/document/Emptyable.h"
#include "GitKit/document/MultipleSelectionable.h"
#include "GitKit/document/PlaceholderBox.h"
#include "GitKit/document/RefreshPosting.h"
#include "GitKit/document/RepositoryLookups.h"
#include "platform/ui/Localized.h"

#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vantry {

PlaceholderViewController::PlaceholderViewController(QWidget* parent)
    : QWidget(parent), m_box(new PlaceholderBox(this)), m_label(new QLabel(m_box)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_box);
  m_stackView = new QVBoxLayout(m_box);
  m_stackView->setAlignment(Qt::AlignCenter);
  m_stackView->setSpacing(8);
  m_label->setAlignment(Qt::AlignCenter);
  m_label->setForegroundRole(QPalette::PlaceholderText);
  QFont font = m_label->font();
  font.setPointSizeF(font.pointSizeF() * 1.3);
  m_label->setFont(font);
  m_stackView->addWidget(m_label);
  updatePlaceholder();
}

PlaceholderViewController::~PlaceholderViewController() = default;

Emptyable* PlaceholderViewController::emptyable() const { return m_emptyableObject ? m_emptyable : nullptr; }

void PlaceholderViewController::setEmptyable(Emptyable* content) {
  m_emptyableObject = dynamic_cast<QObject*>(content);
  m_emptyable = m_emptyableObject ? content : nullptr;
  updatePlaceholder();
}

MultipleSelectionable* PlaceholderViewController::multipleSelectionable() const {
  return m_multipleSelectionableObject ? m_multipleSelectionable : nullptr;
}

void PlaceholderViewController::setMultipleSelectionable(MultipleSelectionable* content) {
  m_multipleSelectionableObject = dynamic_cast<QObject*>(content);
  m_multipleSelectionable = m_multipleSelectionableObject ? content : nullptr;
}

void PlaceholderViewController::setMultipleSelectionAuxilliaryView(QWidget* view) {
  if (view == m_auxiliaryView) return;
  if (m_auxiliaryView) {
    m_stackView->removeWidget(m_auxiliaryView);
    m_auxiliaryView->setParent(nullptr);
  }
  m_auxiliaryView = view;
  if (view) m_stackView->addWidget(view);
}

void PlaceholderViewController::updatePlaceholder() {
  const MultipleSelectionable* selection = multipleSelectionable();
  if (selection && selection->isShowingMultipleSelection()) {
    m_label->setText(selection->multipleSelectionMessage().value_or(
        platform::ui::L("placeholder.multiple-changes-selected", "Multiple Changes Selected")));
    setMultipleSelectionAuxilliaryView(selection->multipleSelectionView());
    if (m_auxiliaryView) m_auxiliaryView->show();
    return;
  }
  const Emptyable* content = emptyable();
  const std::optional<QString> message = content ? content->emptyMessage() : std::nullopt;
  m_label->setText(message.value_or(platform::ui::L("placeholder.no-changes", "No Changes")));
  if (m_auxiliaryView) m_auxiliaryView->hide();
}

void PlaceholderViewController::viewWillAppear() {
  QPointer<PlaceholderViewController> self(this);
  m_refreshHelper = WidgetRepositoryLink(this).observeRefresh(RefreshTrigger::fileStatusChange,
                                                              [self](const platform::Notification&) {
                                                                if (self) self->updatePlaceholder();
                                                              });
  pushRefreshContext(RefreshContext::preparation);
  updatePlaceholder();
  popRefreshContext();
}

void PlaceholderViewController::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) viewWillAppear();
}

}  // namespace vantry
