/*
 * Fills a popover with one of two contents and swaps them as the model's changeset changes.
 * reload() runs once from the constructor, then on each changesetChanged, and rebuilds only when
 * the choice between commit and anything else flips. m_commitView and m_titleLabel also record
 * which content stands: after reload() exactly one of them is set.
 */
#include "GitKit/historyview/summary/WorkspaceOrCommitView.h"

#include "GitKit/historyview/summary/CommitFullView.h"
#include "GitKit/historyview/summary/FileInReferenceButtonModel.h"
#include "platform/ui/appearance/Icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vantry {

namespace {

constexpr int kPadding = 16;
constexpr double kTitleScale = 1.4;
constexpr int kCommitViewWidth = 420;
constexpr int kCommitViewHeight = 360;

}  // namespace

WorkspaceOrCommitView::WorkspaceOrCommitView(FileInReferenceButtonModel* model, QWidget* parent)
    : QWidget(parent), m_model(model) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (m_model)
    connect(m_model, &CommitInspectorSummaryViewModel::changesetChanged, this, [this] { reload(); });
  reload();
}

void WorkspaceOrCommitView::reload() {
  const std::optional<Changeset> changeset = m_model ? m_model->changeset() : std::nullopt;
  const bool isCommit = changeset && changeset->kind() == Changeset::Kind::commit;
  // From working copy to stash both sides of the comparison are false, so only the title text
  // changes. From commit to commit nothing is done here, as the commit view was handed the model
  // itself.
  if (m_content && isCommit == (m_commitView != nullptr)) {
    if (m_titleLabel) m_titleLabel->setText(changeset ? changeset->title() : QString());
    return;
  }
  delete m_content;
  // Both pointers led into the content just deleted.
  m_commitView = nullptr;
  m_titleLabel = nullptr;
  if (isCommit) {
    m_commitView = new CommitFullView(m_model, this);
    m_commitView->setMinimumSize(kCommitViewWidth, kCommitViewHeight);
    m_content = m_commitView;
  } else {
    m_content = new QWidget(this);
    auto* row = new QHBoxLayout(m_content);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    QFont titleFont = font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * kTitleScale);
    auto* symbol = new QLabel(m_content);
    // The symbol is a square as high as the title's line, so it scales with the font.
    const int size = QFontMetrics(titleFont).height();
    symbol->setPixmap(platform::ui::Icons::icon(QStringLiteral("folder.fill")).pixmap(QSize(size, size)));
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    m_titleLabel = new QLabel(changeset ? changeset->title() : QString(), m_content);
    m_titleLabel->setFont(titleFont);
    row->addWidget(m_titleLabel, 1, Qt::AlignVCenter);
  }
  layout()->addWidget(m_content);
}

}  // namespace vantry
