#pragma once

#include <QIcon>
#include <QLabel>
#include <QUrl>

#include <optional>

namespace vantry {

// The icon of a file, or of its type when the file is missing, with a soft
// shadow. It takes no drops, so drags over it reach the views beneath.
class HeaderIconView : public QLabel {
  Q_OBJECT

 public:
  explicit HeaderIconView(QWidget* parent = nullptr);

  const std::optional<QUrl>& url() const { return m_url; }
  // A URL that is no file URL (or none) shows the generic document icon.
  // The same URL again changes nothing.
  void setUrl(std::optional<QUrl> url);
  const QIcon& icon() const { return m_icon; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showIcon();

  std::optional<QUrl> m_url;
  QIcon m_icon;
};

}  // namespace vantry
