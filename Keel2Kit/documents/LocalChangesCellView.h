#pragma once

#include "platform/Subscription.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;

namespace vantry {

class LocalChangesCellModel;

// The file history's Workspace row: a folder and the word "Workspace". It
// follows its model, and looks the same whether highlighted or not. Main
// thread.
class LocalChangesCellView : public QWidget {
  Q_OBJECT

 public:
  // In px, around the folder and the word.
  static constexpr int kHorizontalPadding = 10;
  static constexpr int kVerticalPadding = 5;

  explicit LocalChangesCellView(std::shared_ptr<LocalChangesCellModel> headerModel,
                                QWidget* parent = nullptr);
  ~LocalChangesCellView() override;

  QLabel* folderSymbol() const { return m_folderSymbol; }
  QLabel* titleLabel() const { return m_title; }
  // The model's latest value, as the row last saw it.
  bool isHighlighted() const { return m_highlighted; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refresh();

  std::shared_ptr<LocalChangesCellModel> m_headerModel;
  QLabel* m_folderSymbol;
  QLabel* m_title;
  bool m_highlighted = false;
  std::optional<platform::Subscription> m_highlightSubscription;
};

}  // namespace vantry
