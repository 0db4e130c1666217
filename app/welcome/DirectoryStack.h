#pragma once

#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

namespace vantry::app {

// What a path breadcrumb shows: one element per folder name, outermost
// first. The element under the pointer shows its full name and takes width
// first; with the pointer outside, the last name does. Elements are told
// apart by position, so repeated names are distinct.
class DirectoryStackModel {
 public:
  explicit DirectoryStackModel(QStringList names = {}) : m_names(std::move(names)) {}

  const QStringList& names() const { return m_names; }
  std::optional<int> hoverIndex() const { return m_hoverIndex; }
  void setHoverIndex(std::optional<int> index) { m_hoverIndex = index; }

  bool isExpanded(int index) const;
  // Higher is given width first.
  double priority(int index) const;
  // The names joined by "/".
  QString toolTip() const { return m_names.join(QLatin1Char('/')); }

  // Widths for elements wanting `natural` pixels, each able to shrink to
  // `minimum`, in `available` pixels: the lowest priority shrinks first.
  std::vector<int> distributeWidths(const std::vector<int>& natural, const std::vector<int>& minimum,
                                    int available) const;

 private:
  QStringList m_names;
  std::optional<int> m_hoverIndex;
};

// The breadcrumb: a folder symbol and a name per element, chevrons between
// them, each name cut in the middle when it is not expanded.
class DirectoryStack : public QWidget {
  Q_OBJECT

 public:
  explicit DirectoryStack(const QStringList& names, QWidget* parent = nullptr);

  const DirectoryStackModel& model() const { return m_model; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  struct Layout {
    std::vector<QRect> elements;
  };
  Layout layOut() const;
  int naturalWidth(int index) const;

  DirectoryStackModel m_model;
};

}  // namespace vantry::app
