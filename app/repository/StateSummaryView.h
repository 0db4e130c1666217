#pragma once

#include "platform/Subscription.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace vantry {

// The repository's one-line state summary ("Merging feature into main")
// in a label of the repository window. It reads the summary tracker's text
// when it appears and on every default refresh of its window, not on each
// change of the text. Main thread.
class StateSummaryView : public QWidget {
  Q_OBJECT

 public:
  explicit StateSummaryView(QWidget* parent = nullptr);

  QLabel* label() const { return m_label; }
  // Shows the current summary; empty without a repository controller.
  void updateSummary();

 Q_SIGNALS:
  void summaryUpdated();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* m_label;
  // Made at each appearance, replacing the one before; none when no
  // refresh centre is reachable.
  std::optional<platform::Subscription> m_refreshHelper;
};

}  // namespace vantry
