#pragma once

#include "app/shelf/ComparisonSideText.h"
#include "app/shelf/ShelfTransfer.h"

#include <QWidget>

#include <optional>

class QToolButton;

namespace vantry::app {

// What one side of the comparison window shows while it has no text: the
// side's badge and "Drop File or Text", or, for a file that gave no text,
// the file's name and why. Its two buttons open files onto this side or
// paste onto it; drops are taken by the side's drop target above it.
class ComparisonSidePlaceholder : public QWidget {
  Q_OBJECT

 public:
  explicit ComparisonSidePlaceholder(ComparisonSide side, QWidget* parent = nullptr);

  ComparisonSide side() const { return m_side; }
  // None: the invitation; else the failure shown in its place.
  void setFailure(std::optional<SideReadFailure> failure);
  const std::optional<SideReadFailure>& failure() const { return m_failure; }
  // What the view says, for tests and the accessible name.
  QString message() const;

  QToolButton* openButton() const { return m_openButton; }
  QToolButton* pasteButton() const { return m_pasteButton; }
  // The paste button is enabled when the clipboard offers entries; read
  // when the placeholder is shown.
  void updatePasteButton();

 Q_SIGNALS:
  void openRequested(vantry::app::ComparisonSide side);
  void pasteRequested(vantry::app::ComparisonSide side);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void paintBadge(QPainter& painter, const QRect& rect) const;

  ComparisonSide m_side;
  std::optional<SideReadFailure> m_failure;
  QToolButton* m_openButton;
  QToolButton* m_pasteButton;
};

}  // namespace vantry::app
