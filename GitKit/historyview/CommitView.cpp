/*
 * Lays out a history row on two lines: name, reference chips and date above, subject, signature
 * view and ahead/behind arrow below. What it shows is worked out from the model in reload(), which
 * runs at construction, on the model's changed signal, for a new repository controller and after a
 * palette change. The labels are refilled each time, while the chips and the signature view are
 * made on demand and kept between reloads. Without a commit the labels hold filler words that are
 * painted as bars.
 */
#include "GitKit/historyview/CommitView.h"

#include "GitCore/repository/RepositoryController.h"
#include "GitKit/historyview/CommitSignaturePlace.h"
#include "GitKit/historyview/CommitViewModel.h"
#include "GitKit/historyview/ReferencesView.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/Icons.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vantry {

using platform::ui::SystemColor;
using platform::ui::SystemColors;

// A label that, while redacted, draws a neutral rounded bar as long as its
// text instead of the text.
class CommitView::PlaceholderLabel : public QLabel {
 public:
  explicit PlaceholderLabel(QWidget* parent) : QLabel(parent) {}

  bool isRedacted() const { return m_redacted; }
  void setRedacted(bool redacted) {
    if (redacted == m_redacted) return;
    m_redacted = redacted;
    QLabel::update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (!m_redacted) {
      QLabel::paintEvent(event);
      return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(font());
    // The hidden text sets the bar's length, up to the label's width: 60 pixels of text in a label
    // 40 wide gives a bar of 40.
    const double width = std::min(metrics.horizontalAdvance(text()), double(this->width()));
    // Half the descent is left out, so the bar covers roughly the body of the letters. An ascent
    // of 12 and a descent of 4 give a height of 14, which starts at 3 in a label 20 high.
    const double height = metrics.ascent() + metrics.descent() * 0.5;
    const QRectF bar(0, (this->height() - height) / 2, width, height);
    QColor colour = SystemColors::color(SystemColor::tertiaryLabel);
    colour.setAlphaF(colour.alphaF() * 0.5f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(bar, 3, 3);
  }

 private:
  bool m_redacted = false;
};

namespace {

void setForeground(QLabel* label, SystemColor role) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, SystemColors::color(role));
  label->setPalette(palette);
}

// Empty for every other day, tomorrow included; both callers take that as the sign to format the
// date itself.
QString relativeDay(const QDate& day, const QDate& today) {
  if (day == today) return platform::ui::L("Today", "Today");
  if (day == today.addDays(-1)) return platform::ui::L("Yesterday", "Yesterday");
  return QString();
}

}  // namespace

// The model must not be null: reload() reads it without a check before the constructor returns.
CommitView::CommitView(CommitViewModel* model, std::weak_ptr<RepositoryController> repositoryController,
                       bool includeConflictReference, QWidget* parent)
    : QWidget(parent),
      m_model(model),
      m_repositoryController(std::move(repositoryController)),
      m_includeConflictReference(includeConflictReference),
      m_name(new PlaceholderLabel(this)),
      m_date(new PlaceholderLabel(this)),
      m_subject(new PlaceholderLabel(this)),
      m_arrow(new QLabel(this)) {
  setMaximumHeight(kMaximumHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* lines = new QVBoxLayout(this);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(kLineSpacing);
  m_firstLine = new QHBoxLayout;
  m_secondLine = new QHBoxLayout;
  lines->addLayout(m_firstLine);
  lines->addLayout(m_secondLine);

  applyColours();
  // Names and subjects are free text, and QLabel's automatic format would render one that looks
  // like HTML as rich text.
  m_name->setTextFormat(Qt::PlainText);
  m_subject->setTextFormat(Qt::PlainText);
  // Ignored drops the label's width hint, so a long subject is cut at the row's edge instead of
  // widening the row.
  m_subject->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  m_firstLine->setAlignment(Qt::AlignBottom);
  m_firstLine->addWidget(m_name);
  m_firstLine->addStretch(1);
  m_firstLine->addWidget(m_date);
  m_secondLine->addWidget(m_subject, 1);
  m_secondLine->addWidget(m_arrow);

  connect(m_model, &CommitViewModel::changed, this, [this] { reload(); });
  reload();
}

void CommitView::setRepositoryController(std::weak_ptr<RepositoryController> repositoryController) {
  m_repositoryController = std::move(repositoryController);
  reload();
}

// The author's name wins and the committer's is the fallback. A loaded commit with neither gives
// none, so its name is redacted while its date and subject are shown.
std::optional<QString> CommitView::name() const {
  const std::optional<Commit>& commit = m_model->commit();
  if (!commit) return std::nullopt;
  if (const std::optional<Signature> author = commit->author(); author && author->name())
    return author->name();
  if (const std::optional<Signature> committer = commit->committer(); committer && committer->name())
    return committer->name();
  return std::nullopt;
}

QLabel* CommitView::dateLabel() const { return m_date; }
QLabel* CommitView::subjectLabel() const { return m_subject; }

QString CommitView::nameText() const { return m_name->text(); }
QString CommitView::dateText() const { return m_date->text(); }
QString CommitView::subjectText() const { return m_subject->text(); }
// The subject is redacted exactly when there is no commit, unlike the name, which can also be
// missing from a loaded one.
bool CommitView::showsPlaceholders() const { return m_subject->isRedacted(); }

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

// Takes the text before the first line break of any kind, trimmed: "Fix crash " followed by a
// break and more text gives "Fix crash". A message that begins with a break gives an empty
// subject.
QString CommitView::subject(const QString& message) {
  const auto isBreak = [](QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029) ||
           c == QChar(0x0085) || c == QLatin1Char('\v') || c == QLatin1Char('\f');
  };
  const auto end = std::find_if(message.begin(), message.end(), isBreak);
  return QStringView(message.begin(), end).trimmed().toString();
}

QString CommitView::shortDate(const QDateTime& date, const QDateTime& now) {
  // Days are compared in local time: 23:30 UTC on a Monday already counts as Tuesday at UTC+2.
  const QDateTime local = date.toLocalTime();
  const QString relative = relativeDay(local.date(), now.toLocalTime().date());
  return relative.isEmpty() ? QLocale().toString(local.date(), QLocale::ShortFormat) : relative;
}

QString CommitView::fullDate(const QDateTime& date, const QDateTime& now) {
  const QDateTime local = date.toLocalTime();
  // The time is always in 24-hour form with seconds, whatever the locale, as in "Yesterday
  // 14:05:09".
  const QString time = QLocale().toString(local.time(), QStringLiteral("HH:mm:ss"));
  const QString relative = relativeDay(local.date(), now.toLocalTime().date());
  const QString day = relative.isEmpty() ? QLocale().toString(local.date(), QLocale::LongFormat) : relative;
  return day + QStringLiteral(" ") + time;
}

void CommitView::reload() {
  const std::optional<Commit>& commit = m_model->commit();
  const std::optional<QString> name = this->name();
  // The filler word is set even though it is not drawn, because its width sets the length of the
  // bar.
  m_name->setText(name ? *name : platform::ui::L("author", "author"));
  m_name->setRedacted(!name);
  if (commit) {
    // One reading of the clock serves both texts, so label and tooltip cannot disagree about
    // "Today" around midnight.
    const QDateTime now = QDateTime::currentDateTime();
    m_date->setText(shortDate(commit->date(), now));
    m_date->setToolTip(fullDate(commit->date(), now));
    const QString message = commit->message();
    m_subject->setText(subject(message));
    m_subject->setToolTip(message.trimmed());
  } else {
    m_date->setText(platform::ui::L("date", "date"));
    m_date->setToolTip(QString());
    m_subject->setText(platform::ui::L("message", "message"));
    m_subject->setToolTip(QString());
  }
  m_date->setRedacted(!commit);
  m_subject->setRedacted(!commit);

  const QString arrow = arrowSymbol();
  m_arrow->setVisible(!arrow.isEmpty());
  if (!arrow.isEmpty()) {
    const int side = m_arrow->fontMetrics().height();
    // The colour is baked into the pixmap here, so a palette change needs a reload() to tint the
    // arrow anew.
    m_arrow->setPixmap(platform::ui::Icons::tinted(platform::ui::Icons::icon(arrow).pixmap(side, side),
                                                   SystemColors::color(SystemColor::label)));
  }
  updateReferences();
  updateSignature();
}

void CommitView::updateReferences() {
  const std::optional<Commit>& commit = m_model->commit();
  const std::shared_ptr<RepositoryController> controller = m_repositoryController.lock();
  const bool shows = commit && controller && controller->referenceManager() && controller->conflictStatus();
  // Chips belong to one commit, so they are rebuilt when the commit differs and kept otherwise.
  // Testing `shows` first guarantees a commit before its oid is read.
  if (m_references && (!shows || m_references->oid() != commit->oid())) {
    delete m_references;
    m_references = nullptr;
  }
  if (shows && !m_references) {
    m_references = new ReferencesView(commit->oid(), m_includeConflictReference, true, this);
    // The chips sit a pixel low so their text lines up with the name's.
    m_references->setContentsMargins(0, 1, 0, 0);
    // Index 1 is right behind the name and before the stretch, which keeps the date at the far
    // end.
    m_firstLine->insertWidget(1, m_references);
  }
  if (m_references) m_references->setHighlighted(m_model->isHighlighted());
}

void CommitView::updateSignature() {
  // Tried again on each reload until a factory yields a view, so a row built before registration
  // gets its view later. Once made, the view stays even if the factory changes.
  if (!m_signature) {
    m_signature = CommitSignaturePlace::make(this);
    if (!m_signature) return;
    m_secondLine->insertWidget(1, m_signature);
  }
  // A widget that does not implement View is still shown but told nothing. Without a commit the
  // view is passed none, so it is not left with the previous one.
  if (auto* view = dynamic_cast<CommitSignaturePlace::View*>(m_signature)) {
    const std::optional<Commit>& commit = m_model->commit();
    const std::shared_ptr<RepositoryController> controller = m_repositoryController.lock();
    view->setCommit(commit ? std::optional(commit->oid()) : std::nullopt,
                    controller ? controller->commitSignatureResolver() : nullptr);
    view->setHighlighted(m_model->isHighlighted());
  }
}

void CommitView::applyColours() {
  for (QLabel* label : {static_cast<QLabel*>(m_name), static_cast<QLabel*>(m_date)})
    setForeground(label, SystemColor::secondaryLabel);
  setForeground(m_subject, SystemColor::label);
}

void CommitView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange) {
    // The labels hold copies of the system colours and would keep the old ones. Only the labels'
    // palettes are set, so this does not send the row itself another PaletteChange.
    applyColours();
    reload();
  }
}

// The vertical policy is Fixed, so layouts take this height as it is; the cap keeps it within the
// maximum set in the constructor.
QSize CommitView::sizeHint() const {
  const QSize hint = QWidget::sizeHint();
  return {hint.width(), std::min(hint.height(), kMaximumHeight)};
}

}  // namespace vantry
