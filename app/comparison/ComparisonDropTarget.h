#pragma once

#include "app/shelf/ShelfTransfer.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace vantry::app {

class ComparisonDocument;

// Takes drops on one side of the comparison window: laid over the side's
// pane and its placeholder (it watches their drag events), it accepts local
// files and plain text and puts the first dropped entry on its side, every
// dropped file on the shelf.
class ComparisonDropTarget : public QObject {
  Q_OBJECT

 public:
  ComparisonDropTarget(ComparisonSide side, ComparisonDocument* document, QObject* parent = nullptr);

  ComparisonSide side() const { return m_side; }
  // Makes `widget` take drops for this side.
  void watch(QWidget* widget);
  // The drop itself; false when it offered nothing to take.
  bool drop(const QMimeData& data);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ComparisonSide m_side;
  QPointer<ComparisonDocument> m_document;
};

}  // namespace vantry::app
