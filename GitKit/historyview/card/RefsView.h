#pragma once

#include "GitCore/git/OID.h"

#include <QWidget>

namespace vantry {

class ReferencesView;

// The reference chips of one commit in the summary card, indented to the
// card's text column. The chips read the repository's trackers through the
// window the card is in. Main thread.
class RefsView : public QWidget {
 public:
  explicit RefsView(const OID& oid, QWidget* parent = nullptr);

  ReferencesView* referencesView() const { return m_referencesView; }

 private:
  ReferencesView* m_referencesView;
};

}  // namespace vantry
