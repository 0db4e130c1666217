#pragma once

#include "GitKit/search/SearchReference.h"
#include "platform/AttributeKey.h"

#include <QIcon>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

namespace vantry {

// What makes two tokens the same token: a file token's URL or a reference
// token's reference.
using AttachmentIdentity = std::variant<QUrl, SearchReference>;

// A token of the commit search field: one U+FFFC character of the field's
// text carries it under `attachmentKey()` (and its tooltip, when it has one,
// under `toolTipKey()`). Drawn as a chip by AttachmentCell. Immutable once
// made, so that the field's texts can share it. Main thread only.
class Attachment {
 public:
  static constexpr QChar kCharacter = QChar(0xFFFC);
  // The icon's size in points: every token of this system has an icon.
  static constexpr QSizeF kIconSize{12, 12};

  static platform::AttributeKey attachmentKey();
  static platform::AttributeKey toolTipKey();

  virtual ~Attachment() = default;
  Attachment(const Attachment&) = delete;
  Attachment& operator=(const Attachment&) = delete;

  const QString& label() const { return m_label; }
  const QIcon& icon() const { return m_icon; }
  const std::optional<QString>& tooltip() const { return m_tooltip; }
  // A named symbol is a mask that takes the label's colour; a file's icon
  // is drawn as it is.
  bool iconIsSymbol() const { return m_iconIsSymbol; }
  virtual AttachmentIdentity hashableToken() const = 0;

 protected:
  Attachment(QString label, QIcon icon, bool iconIsSymbol, std::optional<QString> tooltip)
      : m_label(std::move(label)),
        m_icon(std::move(icon)),
        m_iconIsSymbol(iconIsSymbol),
        m_tooltip(std::move(tooltip)) {}

 private:
  const QString m_label;
  const QIcon m_icon;
  const bool m_iconIsSymbol;
  const std::optional<QString> m_tooltip;
};

}  // namespace vantry
