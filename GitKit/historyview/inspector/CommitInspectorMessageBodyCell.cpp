/*
 * Shows the body of a commit message in a word-wrapped label. updateCell reads the commit from the
 * row's item on each call and sets an empty text without a commit or body, so no earlier text
 * stays.
 */
#include "GitKit/historyview/inspector/CommitInspectorMessageBodyCell.h"

#include "GitCore/repository/ReferenceNames.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vantry {

namespace {

constexpr int kLeading = 15;

}  // namespace

CommitInspectorMessageBodyCell::CommitInspectorMessageBodyCell(QWidget* parent)
    : CommitInspectorCell(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kLeading, 0, 8, 4);
  auto* label = new QLabel(this);
  label->setWordWrap(true);
  // Left to detect the format itself, QLabel could render a message containing markup as rich
  // text.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  layout->addWidget(label);
  setTextField(label);
}

void CommitInspectorMessageBodyCell::updateCell() {
  const std::optional<Commit> commit = inspectedCommit(item() ? item()->changeset() : std::nullopt);
  const std::optional<QString> body = commit ? commitBody(commit->message()) : std::nullopt;
  textField()->setText(body ? body->trimmed() : QString());
}

}  // namespace vantry
