#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace vantry {

class ReferenceChip;

// A single row of reference chips. When the row is too narrow, the chips
// added last give way first and a grey "…" chip after the others lists every
// chip that gave way in its tooltip, so no reference vanishes unnamed. It
// knows nothing of git. Main thread only.
class ReferenceStackView : public QWidget {
 public:
  static constexpr int kSpacing = 3;
  // Chips from this one on never get a place; the overflow chip names them.
  static constexpr int kMostShownChips = 899;

  enum class Gravity { leading, trailing };

  // How many of the chips, in order, fit `availableWidth` beside each other,
  // and whether the overflow chip follows them. The overflow chip always
  // shows when a chip gave way, even when it does not fit itself.
  struct Fit {
    int shownCount = 0;
    bool showsOverflow = false;
    friend bool operator==(const Fit&, const Fit&) = default;
  };
  static Fit fit(const QList<int>& chipWidths, int overflowWidth, int availableWidth);

  explicit ReferenceStackView(QWidget* parent = nullptr);

  Gravity gravity() const { return m_gravity; }
  void setGravity(Gravity gravity);

  void addReference(const QString& title, const QColor& color, const std::optional<QString>& toolTip,
                    QFont::Weight weight);
  // Leaves no chip behind, also none that had given way.
  void removeAllReferences();

  bool hasVisibleReferences() const;
  // The titles of the chips that have their place, in order.
  QStringList visibleTitles() const;
  bool showsOverflow() const;
  QString overflowToolTip() const;
  const QList<ReferenceChip*>& chips() const { return m_chips; }

  // Told by the row that holds the stack: chips of a highlighted row take
  // the darkened accent colour.
  bool isHighlighted() const { return m_highlighted; }
  void setHighlighted(bool highlighted);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutChips();

  QList<ReferenceChip*> m_chips;
  ReferenceChip* m_overflowChip;
  Gravity m_gravity = Gravity::leading;
  bool m_highlighted = false;
};

}  // namespace vantry
