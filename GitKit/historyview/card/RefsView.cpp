/*
 * Indents the reference chips by the avatar column's width and gives them the remaining width; the
 * commit's id is taken at construction only, so another commit needs another RefsView.
 */
#include "GitKit/historyview/card/RefsView.h"

#include "GitKit/historyview/card/SummaryCardStyle.h"
#include "GitKit/historyview/references/ReferencesView.h"

#include <QHBoxLayout>

namespace vantry {

RefsView::RefsView(const OID& oid, QWidget* parent)
    : QWidget(parent), m_referencesView(new ReferencesView(oid, true, true, {}, this)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->addSpacing(summaryCard::kAvatarColumnWidth);
  row->addWidget(m_referencesView, 1);
}

}  // namespace vantry
