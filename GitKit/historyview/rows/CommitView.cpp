#include "GitKit/historyview/rows/CommitView.h"

#include "GitCore/git/CodeSignatureStatus.h"
#include "GitCore/git/CommitSignatureResolver.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/GPGStateTracker.h"
#include "GitKit/historyview/references/CommitReferences.h"
#include "GitKit/historyview/references/ReferencesView.h"
#include "GitKit/historyview/references/ReferencesWatch.h"
#include "GitKit/historyview/rows/CommitViewModel.h"
#include "GitKit/historyview/rows/LocalTimeZone.h"
#include "GitKit/historyview/signatures/CodeSignatureButton.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/Icons.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QHash>
#include <QHelpEvent>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace vantry {

using platform::ui::SystemColor;
using platform::ui::SystemColors;

// A place in a line layout that the view draws a text or the arrow in,
// sized as a label showing it would be.
class CommitView::TextItem final : public QLayoutItem {
 public:
  // A filling place (the subject) takes the line's room left over, and
  // shows as much of its text as fits.
  explicit TextItem(bool fills) : m_fills(fills) {}

  QString text;
  // Drawn as a neutral bar as long as the text.
  bool redacted = true;
  bool visible = true;

  void setSize(QSize size) { m_size = size; }
  QSize sizeHint() const override { return m_fills ? QSize(0, m_size.height()) : m_size; }
  QSize minimumSize() const override { return sizeHint(); }
  QSize maximumSize() const override { return {m_fills ? QLAYOUTSIZE_MAX : m_size.width(), QLAYOUTSIZE_MAX}; }
  Qt::Orientations expandingDirections() const override { return {}; }
  void setGeometry(const QRect& rect) override { m_rect = rect; }
  QRect geometry() const override { return m_rect; }
  bool isEmpty() const override { return !visible; }

 private:
  bool m_fills;
  QSize m_size;
  QRect m_rect;
};

namespace {

// As a label draws its text, or while `redacted` a rounded bar as long
// as it, clipped to the place.
void drawText(QPainter& painter, const QRect& place, const QString& text, bool redacted,
              const QColor& colour) {
  if (place.isEmpty()) return;
  painter.save();
  painter.setClipRect(place);
  if (redacted) {
    const QFontMetricsF metrics(painter.font());
    const double width = std::min(metrics.horizontalAdvance(text), double(place.width()));
    const double height = metrics.ascent() + metrics.descent() * 0.5;
    const QRectF bar(place.left(), place.top() + (place.height() - height) / 2, width, height);
    QColor bars = SystemColors::color(SystemColor::tertiaryLabel);
    bars.setAlphaF(bars.alphaF() * 0.5f);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(bars);
    painter.drawRoundedRect(bar, 3, 3);
  } else {
    painter.setPen(colour);
    painter.drawText(place, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine), text);
  }
  painter.restore();
}

// The widths of the names and dates measured lately, for the font they
// were measured in: a history repeats its authors and each of its days over
// many rows, and measuring a text shapes it anew. Main thread.
int textWidth(const QFontMetrics& metrics, const QString& fontKey, const QString& text) {
  static QString measuredFont;
  static QHash<QString, int> widths;
  if (fontKey != measuredFont) {
    measuredFont = fontKey;
    widths.clear();
  }
  if (const auto known = widths.constFind(text); known != widths.constEnd()) return *known;
  constexpr qsizetype kMostTexts = 4096;
  if (widths.size() >= kMostTexts) widths.clear();
  return *widths.insert(text, metrics.horizontalAdvance(text));
}

// The key the widths of `font` at `dpi` are measured under. Spelling it
// out costs as much as measuring a short text, and every row of a list has
// the same font: the last one is kept, never destroyed, as a font may not
// outlive the application. Main thread.
const QString& textFontKey(const QFont& font, int dpi) {
  static QFont* const keyedFont = new QFont;
  static int keyedDpi = 0;
  static QString key;
  if (key.isEmpty() || dpi != keyedDpi || font != *keyedFont) {
    *keyedFont = font;
    keyedDpi = dpi;
    key = font.key() + QLatin1Char('@') + QString::number(dpi);
  }
  return key;
}

QString relativeDay(const QDate& day, const QDate& today) {
  if (day == today) return platform::ui::L("commit-row.date.today", "Today");
  if (day == today.addDays(-1)) return platform::ui::L("commit-row.date.yesterday", "Yesterday");
  return QString();
}

}  // namespace

CommitView::CommitView(CommitViewModel* model, std::weak_ptr<RepositoryController> repositoryController,
                       bool includeConflictReference, QWidget* parent)
    : QWidget(parent),
      m_model(model),
      m_repositoryController(std::move(repositoryController)),
      m_includeConflictReference(includeConflictReference),
      m_name(new TextItem(false)),
      m_date(new TextItem(false)),
      m_subject(new TextItem(true)),
      m_arrow(new TextItem(false)) {
  setMaximumHeight(kMaximumHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* lines = new QVBoxLayout(this);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(kLineSpacing);
  m_firstLine = new QHBoxLayout;
  m_secondLine = new QHBoxLayout;
  lines->addLayout(m_firstLine);
  lines->addLayout(m_secondLine);

  m_firstLine->setAlignment(Qt::AlignBottom);
  m_firstLine->addItem(m_name);
  m_firstLine->addStretch(1);
  m_firstLine->addItem(m_date);
  m_secondLine->addItem(m_subject);
  m_secondLine->setStretch(0, 1);
  m_secondLine->addItem(m_arrow);

  connect(m_model, &CommitViewModel::changed, this, [this] { reload(); });
  reload();
}

void CommitView::setRepositoryController(std::weak_ptr<RepositoryController> repositoryController) {
  // The list hands a reused row its controller before its commit: the same
  // one again loads nothing, so that the commit's change loads the row once.
  if (!m_repositoryController.owner_before(repositoryController) &&
      !repositoryController.owner_before(m_repositoryController))
    return;
  m_repositoryController = std::move(repositoryController);
  reload();
}

std::optional<QString> CommitView::name() const {
  const std::optional<Commit>& commit = m_model->commit();
  if (!commit) return std::nullopt;
  if (const std::optional<Signature> author = commit->author(); author && author->name())
    return author->name();
  if (const std::optional<Signature> committer = commit->committer(); committer && committer->name())
    return committer->name();
  return std::nullopt;
}

QString CommitView::nameText() const { return m_name->text; }
QString CommitView::dateText() const { return m_date->text; }
QString CommitView::subjectText() const { return m_subject->text; }
bool CommitView::showsPlaceholders() const { return m_subject->redacted; }
QString CommitView::dateToolTip() const {
  const std::optional<Commit>& commit = m_model->commit();
  return commit ? fullDate(commit->date(), QDateTime::currentDateTimeUtc()) : QString();
}

QString CommitView::subjectToolTip() const {
  const std::optional<Commit>& commit = m_model->commit();
  return commit ? commit->message().trimmed() : QString();
}
QColor CommitView::dateColour() const { return SystemColors::color(SystemColor::secondaryLabel); }
QColor CommitView::subjectColour() const { return SystemColors::color(SystemColor::label); }
QRect CommitView::dateRect() const { return m_date->geometry(); }
QRect CommitView::subjectRect() const { return m_subject->geometry(); }

QString CommitView::arrowSymbol() const {
  switch (m_model->aheadBehindStatus()) {
    case CommitAheadBehindStatus::ahead:
      return QStringLiteral("arrow.up");
    case CommitAheadBehindStatus::behind:
      return QStringLiteral("arrow.down");
    case CommitAheadBehindStatus::neither:
      break;
  }
  return QString();
}

QString CommitView::subject(const QString& message) {
  const auto isBreak = [](QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029) ||
           c == QChar(0x0085) || c == QLatin1Char('\v') || c == QLatin1Char('\f');
  };
  const auto end = std::find_if(message.begin(), message.end(), isBreak);
  return QStringView(message.begin(), end).trimmed().toString();
}

QString CommitView::shortDate(const QDateTime& date, const QDateTime& now) {
  const QDateTime local = LocalTimeZone::toLocal(date);
  const QString relative = relativeDay(local.date(), LocalTimeZone::toLocal(now).date());
  return relative.isEmpty() ? QLocale().toString(local.date(), QLocale::ShortFormat) : relative;
}

QString CommitView::fullDate(const QDateTime& date, const QDateTime& now) {
  const QDateTime local = LocalTimeZone::toLocal(date);
  const QString time = QLocale().toString(local.time(), QStringLiteral("HH:mm:ss"));
  const QString relative = relativeDay(local.date(), LocalTimeZone::toLocal(now).date());
  const QString day = relative.isEmpty() ? QLocale().toString(local.date(), QLocale::LongFormat) : relative;
  return day + QStringLiteral(" ") + time;
}

void CommitView::reload() {
  ++m_loads;
  const std::optional<Commit>& commit = m_model->commit();
  const std::optional<QString> name = this->name();
  m_name->text = name ? *name : platform::ui::L("commit-row.placeholder.author", "author");
  m_name->redacted = !name;
  if (commit) {
    m_date->text = shortDate(commit->date(), QDateTime::currentDateTimeUtc());
    const QString message = commit->message();
    m_subject->text = subject(message);
  } else {
    m_date->text = platform::ui::L("commit-row.placeholder.date", "date");
    m_subject->text = platform::ui::L("commit-row.placeholder.message", "message");
  }
  m_date->redacted = !commit;
  m_subject->redacted = !commit;

  const QString arrow = arrowSymbol();
  m_arrow->visible = !arrow.isEmpty();
  m_arrowPixmap = QPixmap();
  if (m_arrow->visible) {
    const int side = fontMetrics().height();
    m_arrowPixmap = platform::ui::Icons::tinted(platform::ui::Icons::icon(arrow).pixmap(side, side),
                                                SystemColors::color(SystemColor::label));
  }
  updateTextSizes();
  updateReferences();
  updateSignature();
  update();
}

void CommitView::updateTextSizes() {
  const QFontMetrics metrics = fontMetrics();
  const int height = metrics.height();
  const QString& fontKey = textFontKey(font(), logicalDpiY());
  // The subject takes whatever room is left: its length does not matter.
  for (TextItem* item : {m_name, m_date}) item->setSize({textWidth(metrics, fontKey, item->text), height});
  m_subject->setSize({0, height});
  m_arrow->setSize({height, height});
  m_firstLine->invalidate();
  m_secondLine->invalidate();
}

void CommitView::updateReferences() {
  const std::optional<Commit>& commit = m_model->commit();
  const std::shared_ptr<RepositoryController> controller = m_repositoryController.lock();
  const bool watches = commit && controller && controller->referenceManager() && controller->conflictStatus();
  if (m_referencesWatch && (!watches || !m_referencesWatch->watches(controller))) {
    disconnect(m_referencesWatch.get(), nullptr, this, nullptr);
    m_referencesWatch.reset();
  }
  if (watches && !m_referencesWatch) {
    m_referencesWatch = ReferencesWatch::of(controller);
    connect(m_referencesWatch.get(), &ReferencesWatch::changed, this, [this] { updateReferences(); });
  }
  // Most commits have no chips: their row makes no view of them.
  const bool shows =
      watches && !commitReferences(controller->referenceManager().get(), controller->conflictStatus().get(),
                                   commit->oid(), m_includeConflictReference, true)
                      .isEmpty();
  if (m_references && (!shows || m_references->givenController().lock() != controller)) {
    delete m_references;
    m_references = nullptr;
  }
  // A row filled for another commit keeps its chips' view, watching the
  // same trackers.
  if (m_references && m_references->oid() != commit->oid()) m_references->setOID(commit->oid());
  if (shows && !m_references) {
    m_references = new ReferencesView(commit->oid(), m_includeConflictReference, true, controller, this);
    // The chips sit a pixel low so their text lines up with the name's.
    m_references->setContentsMargins(0, 1, 0, 0);
    m_firstLine->insertWidget(1, m_references);
  }
  if (m_references) m_references->setHighlighted(m_model->isHighlighted());
}

void CommitView::updateSignature() {
  const std::optional<Commit>& commit = m_model->commit();
  const std::shared_ptr<RepositoryController> controller = m_repositoryController.lock();
  std::shared_ptr<CommitSignatureResolver> resolver =
      controller ? controller->commitSignatureResolver() : nullptr;
  std::optional<OID> oid = commit && resolver ? std::optional(commit->oid()) : std::nullopt;
  if (oid != m_signatureOID || resolver != m_signatureResolver) {
    // A button asks for the commit it was made for: a row reused for
    // another commit asks anew, and makes a button only for a signed one.
    if (m_signature) {
      // Later: the change may come from the button's own click.
      m_secondLine->removeWidget(m_signature);
      m_signature->hide();
      m_signature->deleteLater();
      m_signature = nullptr;
    }
    m_signatureOID = std::move(oid);
    m_signatureResolver = std::move(resolver);
    askSignature();
  }
  if (m_signature) m_signature->setHighlighted(m_model->isHighlighted());
}

void CommitView::askSignature() {
  const quint64 request = ++m_signatureRequest;
  if (!m_signatureOID || m_signature) return;
  if (!m_watchesKeys) {
    m_watchesKeys = true;
    // The button watches the keys of a signed commit itself; a row without
    // one asks again, as the answers were all dropped (when the checks are
    // turned on, every commit had read as unsigned).
    connect(&GPGStateTracker::shared(), &GPGStateTracker::publicKeyListDidUpdate, this, [this] {
      if (!m_signature) askSignature();
    });
  }
  // Most commits are unsigned: their answer comes at once, and their row
  // makes no button at all.
  QPointer<CommitView> view(this);
  m_signatureResolver->requestSignature(*m_signatureOID,
                                        [view, request](const OID&, const CodeSignatureStatus& status) {
                                          if (view && view->m_signatureRequest == request)
                                            view->showSignature(status);
                                        });
}

void CommitView::showSignature(const CodeSignatureStatus& status) {
  if (status.isUnsigned() || m_signature || !m_signatureOID) return;
  m_signature = new CodeSignatureButton(m_signatureOID, m_signatureResolver, m_model->isHighlighted(), this);
  m_signature->setKnownStatus(status);
  m_secondLine->insertWidget(1, m_signature);
}

bool CommitView::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  for (const auto& [item, tip] :
       {std::pair{m_date, &CommitView::dateToolTip}, std::pair{m_subject, &CommitView::subjectToolTip}}) {
    if (!item->geometry().contains(help->pos())) continue;
    // Made when asked for: a list shows many rows and few tooltips.
    if (const QString text = (this->*tip)(); !text.isEmpty()) {
      QToolTip::showText(help->globalPos(), text, this, item->geometry());
      return true;
    }
  }
  QToolTip::hideText();
  event->ignore();
  return true;
}

void CommitView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange ||
      event->type() == QEvent::FontChange)
    reload();
}

void CommitView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  const QColor secondary = dateColour();
  drawText(painter, m_name->geometry(), m_name->text, m_name->redacted, secondary);
  drawText(painter, m_date->geometry(), m_date->text, m_date->redacted, secondary);
  drawText(painter, m_subject->geometry(), m_subject->text, m_subject->redacted, subjectColour());
  if (m_arrow->visible && !m_arrowPixmap.isNull()) {
    const QRect place = m_arrow->geometry();
    const QSize size = m_arrowPixmap.deviceIndependentSize().toSize();
    painter.drawPixmap(QRect(QPoint(place.left(), place.top() + (place.height() - size.height()) / 2), size),
                       m_arrowPixmap);
  }
}

QSize CommitView::sizeHint() const {
  const QSize hint = QWidget::sizeHint();
  return {hint.width(), std::min(hint.height(), kMaximumHeight)};
}

}  // namespace vantry
