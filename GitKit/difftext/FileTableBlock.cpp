#include "GitKit/difftext/FileTableBlock.h"

#include <QGuiApplication>

#include <utility>

namespace vantry {

namespace {

// QGuiApplication::font() takes its own lock, so the builder may make
// header blocks on a worker thread.
QFont headerFont() {
  QFont font = QGuiApplication::font();
  font.setPointSizeF(14);
  font.setWeight(QFont::Bold);
  return font;
}

}  // namespace

FileTableBlock::FileTableBlock(std::shared_ptr<const LiteDelta> delta)
    : DeltaBlock(std::move(delta)), m_font(headerFont()) {
  setContentWidth(100, ValueType::absolute);
  setHeight(kFileTableBlockHeight);
}

FileTableBlock::FileTableBlock(std::shared_ptr<const Delta> delta)
    : DeltaBlock(std::move(delta)), m_font(headerFont()) {
  setContentWidth(100, ValueType::absolute);
  setHeight(kFileTableBlockHeight);
}

}  // namespace vantry
