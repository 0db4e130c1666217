#pragma once

#include "GitCore/git/OID.h"
#include "GitKit/historyview/references/ReferenceLabel.h"
#include "GitKit/historyview/references/ReferenceTrackersObserver.h"
#include "GitKit/historyview/references/ReferencesLayout.h"

#include <QList>
#include <QWidget>

#include <memory>

#include <optional>

namespace vantry {

class ConflictStatus;
class ReferenceManager;
class RepositoryController;

// The single-line row of chips naming what points at one commit, fitted to
// the width it is given (see ReferencesLayout). The view draws its chips
// itself and answers their tooltips where they are drawn: a history shows a
// row of them for every line in sight. The references are read
// afresh from the repository's trackers whenever either publishes, so the
// row keeps no list of its own. The trackers are the given repository
// controller's, else found through the view's window. Main thread only.
class ReferencesView : public QWidget {
 public:
  static constexpr double kOuterMargin = 1.5;

  ReferencesView(const OID& oid, bool includeConflictReferences, bool includeNormalReferences,
                 std::weak_ptr<RepositoryController> repositoryController = {}, QWidget* parent = nullptr);

  const OID& oid() const { return m_oid; }
  // Shows another commit's chips, read from the same trackers.
  void setOID(const OID& oid);
  // The controller the view was made with; none when it finds one through
  // its window.
  const std::weak_ptr<RepositoryController>& givenController() const { return m_repositoryController; }
  bool isHighlighted() const { return m_highlighted; }
  // Set by the row that shows the view.
  void setHighlighted(bool highlighted);

  // The chips of the commit in row order.
  QList<ReferenceData> references() const;
  static QList<ReferenceData> references(const ReferenceManager* referenceManager,
                                         const ConflictStatus* conflictStatus, const OID& oid,
                                         bool includeConflictReferences, bool includeNormalReferences);
  static ReferenceData overflowData();

  // The chips drawn now, the overflow chip included, in row order; valid
  // until the row is laid out again.
  QList<const ReferenceLabel*> drawnLabels() const;
  const ReferenceLabel* overflowLabel() const { return m_overflowLabel ? &*m_overflowLabel : nullptr; }

  QSize sizeHint() const override;

  // Builds the row again from the trackers' current state.
  void reload();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void observeTrackers();
  void observe(const std::shared_ptr<RepositoryController>& controller);
  std::shared_ptr<RepositoryController> controller() const;
  void layoutLabels();

  OID m_oid;
  std::weak_ptr<RepositoryController> m_repositoryController;
  bool m_includeConflictReferences;
  bool m_includeNormalReferences;
  bool m_highlighted = false;
  QList<ReferenceData> m_references;
  QList<ReferencesLayout::Placement> m_placements;
  QList<ReferenceLabel> m_labels;
  std::optional<ReferenceLabel> m_overflowLabel;
  std::optional<ReferenceTrackersObserver> m_trackers;
};

}  // namespace vantry
