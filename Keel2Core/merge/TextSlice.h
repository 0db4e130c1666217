#pragma once

#include <QString>
#include <QStringView>

namespace vantry {

// A stretch of a base text; the base is shared, not copied.
struct TextSlice {
  QString base;
  qsizetype start = 0;
  qsizetype end = 0;

  TextSlice() = default;
  TextSlice(QString text, qsizetype from, qsizetype to) : base(std::move(text)), start(from), end(to) {}
  explicit TextSlice(const QString& text) : base(text), start(0), end(text.size()) {}

  qsizetype size() const { return end - start; }
  bool isEmpty() const { return end <= start; }
  QStringView view() const { return QStringView(base).mid(start, size()); }
  QString text() const { return view().toString(); }
};

}  // namespace vantry
