#pragma once

#include "app/repository/ConflictedFileSelectionState.h"
#include "platform/Subscription.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QSpacerItem;

namespace vantry {

class ConflictListModel;
class ConflictListSymbol;
class WorkspaceCellModel;

// The Workspace row: the working copy above the commit history. A folder,
// or the conflict badge while a file is left unresolved, the word
// "Workspace", the repository's state summary when there is one (the taller
// form of the row), and a badge with the header model's count when it is
// above 0. It keeps no state of its own: both models are shared with the
// other places the row is shown. Main thread.
class WorkspaceCellView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHorizontalPadding = 6;
  // The room between the texts and a shown badge, at least.
  static constexpr int kBadgeSpacing = 10;

  WorkspaceCellView(std::shared_ptr<ConflictListModel> model, std::shared_ptr<WorkspaceCellModel> headerModel,
                    QWidget* parent = nullptr);
  ~WorkspaceCellView() override;

  const std::shared_ptr<ConflictListModel>& conflictListModel() const { return m_model; }
  bool hasSummary() const { return !m_summary.isEmpty(); }
  bool hasUnresolvedConflicts() const;
  int count() const { return m_count; }

  // The parts, for those who look at the row.
  ConflictListSymbol* conflictSymbol() const { return m_conflictSymbol; }
  QLabel* folderSymbol() const { return m_folderSymbol; }
  QLabel* titleLabel() const { return m_title; }
  QLabel* summaryLabel() const { return m_summaryLabel; }
  QLabel* badge() const { return m_badge; }
  int badgeSpacing() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refresh();

  std::shared_ptr<ConflictListModel> m_model;
  std::shared_ptr<WorkspaceCellModel> m_headerModel;
  // The latest published values, taken from the events themselves.
  QList<ConflictedFileSelectionState> m_rows;
  QString m_summary;
  int m_count = 0;
  bool m_highlighted = false;
  ConflictListSymbol* m_conflictSymbol;
  QLabel* m_folderSymbol;
  QLabel* m_title;
  QLabel* m_summaryLabel;
  QSpacerItem* m_spacer;
  QLabel* m_badge;
  std::vector<platform::Subscription> m_subscriptions;
  // Set once every subscription has delivered its first value.
  bool m_subscribed = false;
  // What the folder symbol was last drawn at.
  struct FolderSymbolLook {
    int pixels = 0;
    QRgb colour = 0;
    qreal pixelRatio = 0;
    bool operator==(const FolderSymbolLook&) const = default;
  };
  FolderSymbolLook m_folderSymbolLook;
};

}  // namespace vantry
