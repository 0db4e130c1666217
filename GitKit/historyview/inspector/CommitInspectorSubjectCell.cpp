/*
 * Builds one word-wrapped headline label and fills it with the subject taken from the commit
 * message of the row's item. Plain text format keeps markup in a message from being rendered.
 */
#include "GitKit/historyview/inspector/CommitInspectorSubjectCell.h"

#include "GitCore/repository/ReferenceNames.h"
#include "GitKit/historyview/card/SummaryCardStyle.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vantry {

namespace {

// Clear of the disclosure triangle.
constexpr int kLeading = 15;
constexpr int kVertical = 4;

}  // namespace

CommitInspectorSubjectCell::CommitInspectorSubjectCell(QWidget* parent) : CommitInspectorCell(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kLeading, kVertical, 8, kVertical);
  auto* label = new QLabel(this);
  label->setFont(summaryCard::headlineFont(this));
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  layout->addWidget(label);
  setTextField(label);
}

void CommitInspectorSubjectCell::updateCell() {
  // A cell without an item passes on nullopt, and without a commit the label is emptied, so no
  // earlier subject stays.
  const std::optional<Commit> commit = inspectedCommit(item() ? item()->changeset() : std::nullopt);
  textField()->setText(commit ? commitSubject(commit->message()) : QString());
}

}  // namespace vantry
