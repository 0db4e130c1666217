/*
 * Tells kinds of document apart by runtime type, so callers need only a plain Document reference.
 */
#include "app/documents/DocumentFacts.h"

#include "Keel2Kit/documents/Keel2BaseDocument.h"
#include "Keel2Kit/documents/Keel2MergeDocument.h"
#include "app/documents/TwoFileMerge.h"

#include <QFileInfo>

namespace vantry::app::DocumentFacts {

QString fileExtension(const platform::ui::Document& document) {
  if (const auto* kit = dynamic_cast<const Keel2BaseDocument*>(&document)) {
    const QStringList paths = kit->selectedRelativePaths().value(DiffContext::commit);
    // Only what follows the last dot counts: "a.tar.gz" gives "gz", a name without a dot "".
    return paths.isEmpty() ? QString() : QFileInfo(paths.front()).suffix();
  }
  return document.fileUrl().isEmpty() ? QString() : QFileInfo(document.fileUrl().path()).suffix();
}

bool isGit(const platform::ui::Document& document) {
  return dynamic_cast<const Keel2BaseDocument*>(&document) != nullptr;
}

bool isMerge(const platform::ui::Document& document) {
  // TwoFileMerge does not derive from Document, so the second cast crosses to a sibling base of
  // the object.
  return dynamic_cast<const Keel2MergeDocument*>(&document) || dynamic_cast<const TwoFileMerge*>(&document);
}

}  // namespace vantry::app::DocumentFacts
