#pragma once

#include "GitCore/diff/DeltaType.h"

#include <QPointer>
#include <QWidget>

namespace vantry {

class DeltaHeaderViewModel;

// The symbol of a file's change type beside the name in the file's header:
// the kind's symbol in its colour, or in the secondary colour while the
// header is highlighted, with the kind's name as its tooltip, as large as
// the header's title-2 text. Made only for the kinds that have a symbol.
// Main thread.
class DeltaTypeSymbolView : public QWidget {
  Q_OBJECT

 public:
  // The title-2 text style of the desktop (points).
  static constexpr double kPointSize = 17;

  // `model` is the header's; the view follows its highlight.
  DeltaTypeSymbolView(DeltaType type, const DeltaHeaderViewModel& model, QWidget* parent = nullptr);

  // From now on every file header shows its change type with this view;
  // none for the kinds without a symbol.
  static void registerForDeltaHeaders();

  DeltaType deltaType() const { return m_type; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  DeltaType m_type;
  QPointer<const DeltaHeaderViewModel> m_model;
};

}  // namespace vantry
