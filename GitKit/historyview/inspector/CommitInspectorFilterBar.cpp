#include "GitKit/historyview/inspector/CommitInspectorFilterBar.h"

#include "GitKit/historyview/filelist/FileListFilter.h"
#include "GitKit/historyview/filelist/FileListFilterState.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace vantry {

CommitInspectorFilterBar::CommitInspectorFilterBar(QWidget* parent)
    : QWidget(parent),
      m_state(std::make_shared<FileListFilterState>()),
      m_filter(new FileListFilter(m_state.get(), this)) {
  setObjectName(QStringLiteral("CommitInspectorFilterBar"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_filter);
  setFocusProxy(m_filter->searchField());
  // The filter reads the state until it is gone itself, which is after this
  // bar's members: the connection's copy keeps the state until then.
  connect(m_filter, &QObject::destroyed, this, [state = m_state] { (void)state; });
}

CommitInspectorFilterBar::~CommitInspectorFilterBar() = default;

}  // namespace vantry
