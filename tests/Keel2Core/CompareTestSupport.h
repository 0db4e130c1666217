#pragma once

#include "GitCore/diff/Delta.h"
#include "Keel2Core/compare/DiffToolData.h"
#include "Keel2Core/compare/SegmentAttributes.h"
#include "platform/AttributedString.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace vantry::test {

// One run per line: "index type [empty] text" with line breaks written \n,
// \r and line-ending marks written as {lf}, {cr}, {crlf} after the break.
QString describeSegments(const platform::AttributedString& text);

// The text of every non-placeholder run with the marked line endings
// written back and the unmarked final LF that a side without a last line
// ending receives left out.
QString restoredText(const platform::AttributedString& text);

// A delta of one patch made of diff lines written "+text", "-text", " text",
// "=" (no final newline, context), with line numbers counted from 1 per side.
Delta deltaOf(const QStringList& lines);

// A text of `segments` runs, each "x\n" with numbers 0, 1, ... and the given
// types (context when the list is short).
platform::AttributedString numberedText(qsizetype runs, const std::vector<SegmentType>& types = {},
                                        const std::vector<qsizetype>& emptyRuns = {});

// The standard output of the git command run in `folder` with `input` on
// its standard input.
QByteArray gitOutput(const QString& folder, const QStringList& arguments, const QByteArray& input = {});

// The named file of a golden case folder; empty when it cannot be read.
QByteArray goldenFile(const QDir& folder, const QString& name);

// Runs every case folder below tests/Keel2Core/`goldenFolder` (each with a
// README) through `outcome` and expects the folder's expected.txt.
void expectGoldenCases(const QString& goldenFolder, const std::function<QString(const QDir&)>& outcome);

}  // namespace vantry::test
