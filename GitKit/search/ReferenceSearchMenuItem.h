/*
 * Keeps what one results row shows next to the reference that its token is made from.
 */
#pragma once

#include "GitKit/search/SearchMenuItem.h"
#include "GitKit/search/SearchReference.h"

namespace vantry {

// The row of a branch or tag; its token restricts the history to it.
class ReferenceSearchMenuItem final : public SearchMenuItem {
 public:
  using Reference = SearchReference;

  // Title and subtitle are taken as given and never checked against `reference`, so a caller must
  // pass texts that belong to it.
  ReferenceSearchMenuItem(QIcon image, QString title, std::optional<QString> subtitle, Reference reference)
      : m_image(std::move(image)),
        m_title(std::move(title)),
        m_subtitle(std::move(subtitle)),
        m_reference(std::move(reference)) {}

  const QIcon& image() const override { return m_image; }
  const QString& title() const override { return m_title; }
  const std::optional<QString>& subtitle() const override { return m_subtitle; }
  std::shared_ptr<const Attachment> attachment() const override;

  const Reference& reference() const { return m_reference; }

 private:
  // Const, so the references the accessors hand out see no change while the item lives.
  const QIcon m_image;
  const QString m_title;
  const std::optional<QString> m_subtitle;
  const Reference m_reference;
};

}  // namespace vantry
