#pragma once

#include "GitCore/git/OID.h"

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace vantry {

class CommitSignatureResolver;

// The place of a history row where the commit's signature glyph sits. The
// glyph's view is made by whoever registers a factory; until one is
// registered the place stays empty, as a glyph without resolver would be.
// A view made here that also derives from CommitSignaturePlace::View is
// told the row's commit and highlight. Main thread.
class CommitSignaturePlace {
 public:
  class View {
   public:
    virtual ~View() = default;
    // `oid` none for a row not loaded; `resolver` none without a
    // repository controller.
    virtual void setCommit(const std::optional<OID>& oid,
                           const std::shared_ptr<CommitSignatureResolver>& resolver) = 0;
    virtual void setHighlighted(bool highlighted) = 0;
  };
  using Factory = std::function<QWidget*(QWidget* parent)>;

  // Replaces the factory; none removes it. Rows made before keep theirs.
  static void setFactory(Factory factory);
  // None without a factory.
  static QWidget* make(QWidget* parent);
};

}  // namespace vantry
