#pragma once

#include "GitCore/git/AvatarInfo.h"

#include <QImage>
#include <QWidget>

#include <memory>

namespace vantry {

class AvatarURLProtocol;

// The 32-point avatar of the commit summary and the signature details: the
// picture when it is known or once it has loaded, else the initials scaled
// to fit, else a person symbol. A load in flight is stopped when the view
// is given another description or goes away, and what it still delivers is
// dropped.
class AvatarView : public QWidget {
 public:
  enum class Content { picture, initials, symbol };

  explicit AvatarView(std::shared_ptr<const AvatarInfo> info, QWidget* parent = nullptr);
  ~AvatarView() override;

  const std::shared_ptr<const AvatarInfo>& info() const { return m_info; }
  void setInfo(std::shared_ptr<const AvatarInfo> info);

  Content content() const;
  const QImage& picture() const { return m_picture; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  class LoadClient;

  void startLoad(const QUrl& url);
  void stopLoad();
  void loadDidFinish(const QByteArray& body);

  std::shared_ptr<const AvatarInfo> m_info;
  QImage m_picture;
  std::shared_ptr<AvatarURLProtocol> m_load;
  std::shared_ptr<LoadClient> m_client;  // of m_load
};

}  // namespace vantry
