#pragma once

#include "GitCore/git/Signature.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace vantry {

// What an avatar stands for: the texts around the picture and the URL and
// cache name of the picture, both derived from the e-mail address.
class AvatarInfo {
 public:
  virtual ~AvatarInfo() = default;
  virtual bool hasTooltip() const = 0;
  virtual std::optional<QString> tooltip() const = 0;
  virtual std::optional<QString> email() const = 0;
  virtual std::optional<QString> initials() const = 0;
  // "avatar://" and the e-mail address, percent-encoded as one path
  // component (so no "/", "?" or "#" of an address changes what the URL
  // names); none without an address.
  virtual std::optional<QUrl> avatarURL() const { return avatarURL(email()); }
  // "avatar-" and the address unchanged; empty without one.
  virtual QString avatarIdentifier() const { return avatarIdentifier(email()); }

  static std::optional<QUrl> avatarURL(const std::optional<QString>& email);
  static QString avatarIdentifier(const std::optional<QString>& email);
};

// A person known by a commit signature.
class SignatureAvatarInfo : public AvatarInfo {
 public:
  virtual std::optional<Signature> signature() const = 0;

  // True exactly when there is a signature.
  bool hasTooltip() const override;
  // "Name <e-mail>" and, when dated, a second line with the date.
  std::optional<QString> tooltip() const override;
  std::optional<QString> email() const override;
  // The initials of the signature's name (empty without a name).
  std::optional<QString> initials() const override;

  static QString tooltip(const Signature& signature);
};

// Any description, compared by e-mail and initials.
class AnyAvatarInfo final : public AvatarInfo {
 public:
  explicit AnyAvatarInfo(std::shared_ptr<const AvatarInfo> info) : m_info(std::move(info)) {}
  const std::shared_ptr<const AvatarInfo>& info() const { return m_info; }

  bool hasTooltip() const override { return m_info->hasTooltip(); }
  std::optional<QString> tooltip() const override { return m_info->tooltip(); }
  std::optional<QString> email() const override { return m_info->email(); }
  std::optional<QString> initials() const override { return m_info->initials(); }

  friend bool operator==(const AnyAvatarInfo& a, const AnyAvatarInfo& b) {
    return a.email() == b.email() && a.initials() == b.initials();
  }

 private:
  std::shared_ptr<const AvatarInfo> m_info;
};

// The user of this machine as the global git configuration names them, read
// anew on every access.
class GlobalUserAvatarInfo final : public AvatarInfo {
 public:
  bool hasTooltip() const override { return false; }
  std::optional<QString> tooltip() const override { return std::nullopt; }
  // "user.email"; none when unset or unreadable.
  std::optional<QString> email() const override;
  // The initials of "user.name"; the empty text when there is none.
  std::optional<QString> initials() const override;
};

}  // namespace vantry
