#pragma once

#include "GitCore/repository/SelectedSourceItem.h"
#include "GitCore/repository/SourceListItem.h"

#include <QAction>
#include <QString>

namespace vantry {

// One entry of the reference control's menu: what the history lists when it
// is chosen, fixed at creation. Its image starts as the one of its kind;
// its badge ("HEAD") is drawn at the trailing end of the menu row.
class ReferenceMenuItem : public QAction {
  Q_OBJECT

 public:
  ReferenceMenuItem(const QString& title, SelectedSourceItem selectedSourceItem, SourceListItem::Kind kind,
                    QObject* parent = nullptr);

  const SelectedSourceItem& selectedSourceItem() const { return m_selectedSourceItem; }
  SourceListItem::Kind kind() const { return m_kind; }

  // The symbol or asset name of the image; empty for none. An image the
  // system does not have leaves the entry without one.
  const QString& imageName() const { return m_imageName; }
  void setImageName(const QString& name);

  const QString& badge() const { return m_badge; }
  void setBadge(const QString& badge) { m_badge = badge; }

  // `title` with its ampersands doubled, so that a branch named "a&b" shows
  // as it is named instead of marking a mnemonic.
  static QString menuText(const QString& title);

 private:
  SelectedSourceItem m_selectedSourceItem;
  SourceListItem::Kind m_kind;
  QString m_imageName;
  QString m_badge;
};

}  // namespace vantry
