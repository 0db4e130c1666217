/*
 * Builds a heading row once, in its constructor: a title, then a box with either a commit or a
 * view supplied by a provider, then a stretch that takes the spare width. The commit wins when
 * both are given.
 */
#include "Keel2Kit/window/SelectCommitHeaderView.h"

#include "GitKit/document/PlaceholderFonts.h"
#include "GitKit/historyview/rows/CommitView.h"
#include "GitKit/historyview/rows/CommitViewModel.h"
#include "Keel2Kit/window/ChangesetViewProvider.h"
#include "platform/ui/Localized.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>

namespace vantry {

SelectCommitHeaderView::SelectCommitHeaderView(std::optional<Commit> commit,
                                               std::weak_ptr<RepositoryController> repositoryController,
                                               bool includeConflictReference,
                                               ChangesetViewProvider* changesetViewProvider, QWidget* parent)
    : QWidget(parent),
      m_commit(std::move(commit)),
      m_title(new QLabel(platform::ui::L("commit-chooser.title", "Select a commit to compare with:"), this)) {
  setObjectName(QStringLiteral("SelectCommitHeaderView"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kSpacing);
  m_title->setFont(title2Font(font()));
  m_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  layout->addWidget(m_title, 0, Qt::AlignVCenter);

  auto* box = new QGroupBox(this);
  auto* boxLayout = new QHBoxLayout(box);
  // The parameter was moved into the member above, so only m_commit may be read from here on.
  if (m_commit) {
    // The model lives as long as the view: both are this heading's.
    auto* model = new CommitViewModel(this);
    model->setCommit(m_commit);
    m_commitView = new CommitView(model, std::move(repositoryController), includeConflictReference, box);
    m_commitView->setMaximumWidth(kMaximumCommitWidth);
    // The padding lies outside the commit view's own limit, so the box's contents can reach 10 +
    // 400 + 10 = 420 pixels.
    boxLayout->setContentsMargins(kCommitPadding, 0, kCommitPadding, 0);
    boxLayout->addWidget(m_commitView);
  } else if (changesetViewProvider) {
    m_changesetView = changesetViewProvider->changesetView();
    // The box becomes the parent of the provider's view, which is then destroyed along with this
    // heading.
    m_changesetView->setParent(box);
    m_changesetView->setFixedHeight(kChangesetViewHeight);
    // With a fixed policy the width stays at the view's size hint, while the height is the
    // constant set above.
    m_changesetView->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->addWidget(m_changesetView);
  }
  // The box is a child of this widget from the start. Left out of the layout but not hidden, it
  // would be drawn at the widget's origin, over the title.
  if (m_commitView || m_changesetView)
    layout->addWidget(box, 0, Qt::AlignVCenter);
  else
    box->hide();
  layout->addStretch(1);
}

}  // namespace vantry
