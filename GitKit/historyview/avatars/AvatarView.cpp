/*
 * Shows one person as a picture, initials or a symbol, and brings in the picture when a background
 * load ends. setInfo drops the old load, then takes a known picture at once or calls startLoad,
 * which runs an AvatarURLProtocol on the pool. LoadClient keeps the body on whichever thread
 * reports it and queues it to loadDidFinish on the main thread, and paintEvent draws what content
 * picks. m_load and m_client are set and cleared together.
 */
#include "GitKit/historyview/avatars/AvatarView.h"

#include "GitKit/historyview/avatars/AvatarPainting.h"
#include "GitKit/historyview/avatars/AvatarURLProtocol.h"
#include "platform/BackgroundLoad.h"
#include "platform/ui/appearance/Icons.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QMetaObject>
#include <QPainter>

#include <mutex>

namespace vantry {

namespace {

constexpr int kSide = 32;
constexpr qreal kInitialsPadding = 2;

}  // namespace

// Hands the body of one load to the view on the main thread, unless the
// view has let go of the load by then.
class AvatarView::LoadClient final : public AvatarURLProtocolClient,
                                     public std::enable_shared_from_this<AvatarView::LoadClient> {
 public:
  explicit LoadClient(AvatarView* view) : m_view(view) {}

  // Main thread.
  void detach() { m_view = nullptr; }

  void didLoadData(const QByteArray& body) override {
    std::lock_guard lock(m_mutex);
    m_body = body;
  }
  void didFinishLoading() override {
    QByteArray body;
    {
      std::lock_guard lock(m_mutex);
      body = m_body;
    }
    // The application is the receiver because the view may be gone before the call runs. m_view is
    // tested inside the call, on the thread where detach clears it, and the captured pointer keeps
    // this client alive until then.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self = shared_from_this(), body] {
          if (self->m_view) self->m_view->loadDidFinish(body);
        },
        Qt::QueuedConnection);
  }

 private:
  AvatarView* m_view;  // read and written on the main thread only
  std::mutex m_mutex;
  QByteArray m_body;
};

AvatarView::AvatarView(std::shared_ptr<const AvatarInfo> info, QWidget* parent) : QWidget(parent) {
  setFixedSize(kSide, kSide);
  setInfo(std::move(info));
}

AvatarView::~AvatarView() { stopLoad(); }

void AvatarView::setInfo(std::shared_ptr<const AvatarInfo> info) {
  // Comes first, so a result already queued for the previous person cannot land on the new one.
  stopLoad();
  m_info = std::move(info);
  m_picture = QImage();
  const std::optional<QString> tooltip = m_info ? m_info->tooltip() : std::nullopt;
  setToolTip(tooltip.value_or(QString()));
  const std::optional<QUrl> url = m_info ? m_info->avatarURL() : std::nullopt;
  if (url) {
    if (std::optional<QImage> known = AvatarURLProtocol::knownImage(*url))
      m_picture = *known;
    else
      startLoad(*url);
  }
  update();
}

AvatarView::Content AvatarView::content() const {
  if (!m_picture.isNull()) return Content::picture;
  if (m_info && m_info->initials()) return Content::initials;
  return Content::symbol;
}

void AvatarView::startLoad(const QUrl& url) {
  m_client = std::make_shared<LoadClient>(this);
  m_load = AvatarURLProtocol::make(url, m_client);
  // The load reads the disk cache before it fetches: on the pool. A load
  // stopped before it starts does nothing.
  platform::runOnPool(platform::CancellationToken(), [load = m_load] { load->startLoading(); });
}

void AvatarView::stopLoad() {
  if (!m_load) return;
  // Detaching covers an end message already queued to the main thread, which stopLoading can no
  // longer hold back.
  m_client->detach();
  m_load->stopLoading();
  m_load.reset();
  m_client.reset();
}

void AvatarView::loadDidFinish(const QByteArray& body) {
  m_client->detach();
  m_load.reset();
  m_client.reset();
  // A load that found nothing leaves the body empty; that does not decode, and the initials or the
  // symbol stay.
  if (std::optional<QImage> image = AvatarURLProtocol::decodedImage(body)) {
    m_picture = *image;
    update();
  }
}

void AvatarView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  beginAvatarPainting(painter, QRectF(rect()));
  const QColor label = avatarLabelColour(*this);
  switch (content()) {
    case Content::picture: {
      painter.drawImage(avatarPictureRect(m_picture.deviceIndependentSize(), QRectF(rect())), m_picture);
      break;
    }
    case Content::initials: {
      const QString initials = *m_info->initials();
      QFont font = this->font();
      font.setPointSizeF(kSide);
      font.setBold(true);
      const QRectF box =
          QRectF(rect()).adjusted(kInitialsPadding, kInitialsPadding, -kInitialsPadding, -kInitialsPadding);
      const QFontMetricsF metrics(font);
      const QSizeF text(metrics.horizontalAdvance(initials), metrics.height());
      // Long initials shrink to fit, never cut off.
      if (text.width() > 0 && text.height() > 0) {
        // The box is 28 by 28. Text measuring 60 by 40 gives min(1, 0.47, 0.7) = 0.47 and a font
        // of about 15 points instead of 32. The floor of 0.01 keeps the point size above zero,
        // which QFont requires.
        const qreal scale =
            std::max(0.01, std::min({1.0, box.width() / text.width(), box.height() / text.height()}));
        font.setPointSizeF(kSide * scale);
      }
      painter.setFont(font);
      painter.setPen(label);
      painter.drawText(box, Qt::AlignCenter, initials);
      break;
    }
    case Content::symbol:
      platform::ui::Icons::drawTinted(painter, QRectF(rect()),
                                      platform::ui::Icons::icon(QStringLiteral("person.fill")), label);
      break;
  }
}

}  // namespace vantry
