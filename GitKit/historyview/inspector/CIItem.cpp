/*
 * Models one row of the inspector's outline and makes its child rows on demand. children() asks
 * numberOfChildren() for the count and child() for each row, both of which subclasses override,
 * then keeps the result until the changeset changes or the children are discarded. In this base
 * class only a subject row can have a child, the message body.
 */
#include "GitKit/historyview/inspector/CIItem.h"

#include "GitCore/repository/ReferenceNames.h"

#include <QtGlobal>

#include <array>

namespace vantry {

namespace {

// Indexed by the enum's value, so the order must match CIItemType: treeHeader is 4 and finds the
// fifth string.
constexpr std::array kRawValues = {"card",       "subject",   "body",   "divider",
                                   "treeHeader", "treeEntry", "spacer", "fileListRoot"};

}  // namespace

QString CIItem::rawValue(CIItemType type) { return QString::fromLatin1(kRawValues[size_t(type)]); }

std::optional<CIItem::CIItemType> CIItem::typeFromRawValue(const QString& rawValue) {
  for (size_t i = 0; i < kRawValues.size(); ++i)
    if (rawValue == QLatin1String(kRawValues[i])) return CIItemType(i);
  return std::nullopt;
}

std::optional<Commit> inspectedCommit(const std::optional<Changeset>& changeset) {
  return changeset && changeset->isCommitOrStash() ? changeset->commit() : std::nullopt;
}

CIItem::CIItem(CIItemType type, std::optional<Changeset> changeset)
    : m_type(type), m_changeset(std::move(changeset)) {}

void CIItem::setChangeset(std::optional<Changeset> changeset) {
  // Compared before the move below overwrites the old value.
  const bool changed = m_changeset != changeset;
  m_changeset = std::move(changeset);
  if (changed) m_children.reset();
}

int CIItem::numberOfChildren() const {
  if (m_type != CIItemType::subject) return 0;
  const std::optional<Commit> commit = inspectedCommit(m_changeset);
  if (!commit) return 0;
  const std::optional<QString> body = commitBody(commit->message());
  // A body of nothing but whitespace gets no row.
  return body && !body->trimmed().isEmpty() ? 1 : 0;
}

const std::vector<std::shared_ptr<CIItem>>& CIItem::children() {
  if (!m_children) {
    std::vector<std::shared_ptr<CIItem>> made;
    const int count = numberOfChildren();
    made.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
      std::shared_ptr<CIItem> item = child(i);
      // Replaces the empty changeset that child() makes its item with.
      item->setChangeset(m_changeset);
      made.push_back(std::move(item));
    }
    m_children = std::move(made);
  }
  return *m_children;
}

std::shared_ptr<CIItem> CIItem::child(int index) {
  // A subclass whose count can exceed 0 must override child() as well, or the program stops here.
  if (m_type != CIItemType::subject)
    qFatal("CIItem::child(%d) asked of a %s item, which has no children", index,
           qPrintable(rawValue(m_type)));
  return std::make_shared<CIItem>(CIItemType::body, std::nullopt);
}

}  // namespace vantry
