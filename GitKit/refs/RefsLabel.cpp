/*
 * Gathers the references that point at one commit and draws their names in a single rounded
 * capsule. setOid() stores the id and refresh() does the rest: it finds the repository through the
 * window, collects the names, then sets text, tooltip and visibility from them. Measuring and
 * painting both use capsuleText(), so they agree on what is shown. The label should be in its
 * window before setOid() is called, since a window without a repository document yields no names.
 */
#include "GitKit/refs/RefsLabel.h"

#include "GitCore/git/Branch.h"
#include "GitCore/git/Commit.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/Tag.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/RepositoryDocument.h"
#include "platform/ui/document/WindowController.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vantry {

namespace {

constexpr int kHorizontalPadding = 7;
constexpr int kVerticalPadding = 2;

// A gap at any step, from the window's controller to the repository controller, gives null, which
// refresh() treats as no names.
std::shared_ptr<Repository> repositoryOfWindow(const QWidget* widget) {
  const platform::ui::WindowController* controller = platform::ui::WindowController::of(widget->window());
  const auto* document =
      controller ? qobject_cast<const RepositoryDocument*>(controller->document()) : nullptr;
  const std::shared_ptr<RepositoryController> repositoryController =
      document ? document->repositoryControllerIfMade() : nullptr;
  return repositoryController ? repositoryController->repository() : nullptr;
}

QColor capsuleColour(RefsLabel::Kind kind) {
  switch (kind) {
    case RefsLabel::Kind::localBranch:
      return QColor(0x34, 0x9b, 0x4c);
    case RefsLabel::Kind::remoteBranch:
      return QColor(0x3a, 0x7b, 0xd5);
    case RefsLabel::Kind::tag:
      return QColor(0xc9, 0x8a, 0x1a);
  }
  return {};
}

// A branch or tag that cannot be peeled points at nothing here.
template <typename Ref>
bool pointsAt(const Ref& reference, const OID& oid) {
  try {
    const std::optional<Commit> commit = reference.commit();
    return commit && commit->oid() == oid;
  } catch (const std::exception&) {
    // Swallowing the error lets the loops in referenceNames() go on to the next reference.
    return false;
  }
}

}  // namespace

// An explicit hide() keeps the label hidden when its parent is shown, until refresh() finds names.
RefsLabel::RefsLabel(Kind kind, QWidget* parent) : QLabel(parent), m_kind(kind) { hide(); }

QStringList RefsLabel::referenceNames(Kind kind, const Repository& repository, const OID& oid) {
  QStringList names;
  if (kind == Kind::tag) {
    for (const Tag& tag : repository.tags())
      if (pointsAt(tag, oid)) names.append(tag.name());
    return names;
  }
  const QList<Branch> branches =
      kind == Kind::localBranch ? repository.localBranches() : repository.remoteBranchesExcludingHEAD();
  for (const Branch& branch : branches)
    if (pointsAt(branch, oid)) names.append(branch.name());
  // QString's own order goes by character code, so "Zeta" comes before "alpha".
  std::ranges::sort(names);
  return names;
}

void RefsLabel::setOid(std::optional<OID> oid) {
  m_oid = std::move(oid);
  refresh();
}

void RefsLabel::refresh() {
  QStringList names;
  if (m_oid) {
    if (const std::shared_ptr<Repository> repository = repositoryOfWindow(this))
      names = referenceNames(m_kind, *repository, *m_oid);
  }
  m_names = std::move(names);
  setText(capsuleText());
  setToolTip(m_names.join(QLatin1Char('\n')));
  setVisible(!m_names.isEmpty());
  updateGeometry();
  update();
}

QString RefsLabel::capsuleText() const { return m_names.join(QStringLiteral(", ")); }

// A text 40 wide in a font 16 high gives 40 + 14 + 2 = 56 by 16 + 4 = 20.
QSize RefsLabel::sizeHint() const {
  const QFontMetrics metrics(font());
  // A pixel either side for the outline and rounding of the advance.
  return {metrics.horizontalAdvance(capsuleText()) + 2 * kHorizontalPadding + 2,
          metrics.height() + 2 * kVerticalPadding};
}

QSize RefsLabel::minimumSizeHint() const {
  // Long lists are cut at the tail; the capsule keeps room for its ends.
  const QFontMetrics metrics(font());
  return {metrics.horizontalAdvance(QStringLiteral("W\u2026")) + 2 * kHorizontalPadding,
          metrics.height() + 2 * kVerticalPadding};
}

void RefsLabel::paintEvent(QPaintEvent* /*event*/) {
  if (m_names.isEmpty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QFontMetrics metrics(font());
  const int height = std::min(this->height(), metrics.height() + 2 * kVerticalPadding);
  // The half-pixel inset puts the one-pixel outline on pixel centres, so it stays sharp and within
  // the widget. In a label 30 high with a capsule of 20, the top is 10 / 2 + 0.5 = 5.5 and the
  // height 19.
  const QRectF capsule(0.5, (this->height() - height) / 2.0 + 0.5, width() - 1.0, height - 1.0);
  const QColor colour = capsuleColour(m_kind);
  QColor fill = colour;
  fill.setAlphaF(0.18);
  painter.setPen(QPen(colour, 1.0));
  painter.setBrush(fill);
  // A radius of half the height makes both ends semicircles.
  painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
  painter.setPen(palette().color(foregroundRole()));
  const QRectF textRect = QRectF(rect()).adjusted(kHorizontalPadding, 0, -kHorizontalPadding, 0);
  painter.drawText(QRectF(textRect.left(), capsule.top(), textRect.width(), capsule.height()),
                   Qt::AlignCenter,
                   metrics.elidedText(capsuleText(), Qt::ElideRight, int(std::ceil(textRect.width()))));
}

}  // namespace vantry
