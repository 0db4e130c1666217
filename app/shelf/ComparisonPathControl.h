#pragma once

#include <QUrl>
#include <QWidget>

namespace vantry::app {

// The path of the file on one side, above its pane: each folder from the
// root down with a thin chevron after it, then the file's name. It hides
// itself while it has no URL (an empty side, a clipping, a temporary file).
class ComparisonPathControl : public QWidget {
  Q_OBJECT

 public:
  explicit ComparisonPathControl(QWidget* parent = nullptr);

  const QUrl& url() const { return m_url; }
  void setUrl(const QUrl& url);
  // The names shown, root first; the file's own name last.
  QStringList components() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QUrl m_url;
};

}  // namespace vantry::app
