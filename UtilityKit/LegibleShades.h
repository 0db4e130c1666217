#pragma once

#include <QColor>

#include <vector>

namespace vantry {

// The text colours that any theme the settings offer can show in this
// appearance, `first` leading: choosing another meta theme restyles the text
// but makes no new style, so bands and marks must suit them all.
std::vector<QColor> offeredTextColours(bool dark, const QColor& first);

// `band` lightened or darkened until every text reads on it and it is told
// from the page. Text legibility comes first: a band too faint to see beats
// text that cannot be read.
QColor legibleBand(const QColor& band, const QColor& page, const std::vector<QColor>& texts);

// `mark`, painted with `opacity`, lightened or darkened until every text
// reads on it over each of `belows`, and it is told from `band` (where a
// mark mostly lies).
QColor legibleMark(const QColor& mark, double opacity, const std::vector<QColor>& belows, const QColor& band,
                   const std::vector<QColor>& texts);

}  // namespace vantry
