/*
 * Stacks a commit's summary card, a line on how the file changed, and the message in one scrolling
 * column. The constructor builds the widgets once and connects the model's two change signals to
 * reload(), which refills the labels from whatever the model holds at that moment. The summary
 * card is handed the model itself and is not touched by reload().
 */
#include "GitKit/historyview/summary/CommitFullView.h"

#include "GitCore/repository/ReferenceNames.h"
#include "GitKit/document/DeltaTypeStyle.h"
#include "GitKit/historyview/card/CommitInspectorSummaryView.h"
#include "GitKit/historyview/card/CommitInspectorSummaryViewModel.h"
#include "GitKit/historyview/card/SummaryCardStyle.h"
#include "platform/ui/appearance/Icons.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vantry {

namespace {

constexpr int kPadding = 16;
constexpr int kSubjectGap = 4;
constexpr int kFileSymbolSize = 14;

}  // namespace

CommitFullView::CommitFullView(CommitInspectorSummaryViewModel* model, QWidget* parent)
    : QScrollArea(parent), m_model(model) {
  // The content takes the viewport's width, so long subjects and bodies wrap instead of running
  // off sideways.
  setWidgetResizable(true);
  // A bar that is always there keeps the viewport's width constant, so the text does not wrap anew
  // when its height changes.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  stack->setSpacing(2);

  m_summaryView = new CommitInspectorSummaryView(model, content);
  stack->addWidget(m_summaryView);

  auto* changeRow = new QHBoxLayout();
  auto* symbol = new QLabel(content);
  symbol->setFixedWidth(summaryCard::kAvatarColumnWidth);
  symbol->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  symbol->setPixmap(platform::ui::Icons::tinted(
      platform::ui::Icons::icon(QStringLiteral("doc")).pixmap(QSize(kFileSymbolSize, kFileSymbolSize)),
      platform::ui::SystemColors::color(platform::ui::SystemColor::tertiaryLabel)));
  changeRow->addWidget(symbol);
  m_changeLabel = new QLabel(content);
  summaryCard::setSecondaryText(m_changeLabel);
  changeRow->addWidget(m_changeLabel, 1);
  stack->addLayout(changeRow);
  stack->addSpacing(kSubjectGap);

  m_subjectLabel = new QLabel(content);
  m_subjectLabel->setFont(summaryCard::headlineFont(content));
  m_bodyLabel = new QLabel(content);
  for (QLabel* label : {m_subjectLabel, m_bodyLabel}) {
    // Commit messages are shown as typed, even when they contain something that looks like markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stack->addWidget(label);
  }
  // Takes up the spare height, so a short commit stays at the top.
  stack->addStretch(1);
  // The scroll area owns the content from here on; it was made without a parent.
  setWidget(content);

  if (m_model) {
    connect(m_model, &CommitInspectorSummaryViewModel::changesetChanged, this, [this] { reload(); });
    connect(m_model, &CommitInspectorSummaryViewModel::deltaTypeChanged, this, [this] { reload(); });
  }
  reload();
}

// A missing model, or one since destroyed, counts as no commit and leaves subject and body empty.
void CommitFullView::reload() {
  const std::optional<Commit> commit = m_model ? m_model->commit() : std::nullopt;
  const std::optional<DeltaType> type = m_model ? m_model->deltaType() : std::nullopt;
  // With no delta type known, the label reads as for a modified file.
  m_changeLabel->setText(DeltaTypeStyle::shortLabel(type.value_or(DeltaType::modified)));
  const QString message = commit ? commit->message() : QString();
  m_subjectLabel->setText(commit ? commitSubject(message) : QString());
  const std::optional<QString> body = commit ? commitBody(message) : std::nullopt;
  // A body of nothing but blank lines trims to empty, and its label is then hidden so that it
  // takes no room in the column.
  const QString trimmed = body ? body->trimmed() : QString();
  m_bodyLabel->setText(trimmed);
  m_bodyLabel->setVisible(!trimmed.isEmpty());
}

}  // namespace vantry
