// Renders a plain text file as the PDF document the application ships, at
// build time:
//   TextToPdf <title> <text file> <PDF file>
// Run with the offscreen platform: no display is needed. The PDF file is
// written under a temporary name and renamed, so that a failed run never
// leaves a document that looks complete.
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  const QStringList arguments = QGuiApplication::arguments();
  if (arguments.size() != 4) {
    std::fprintf(stderr, "usage: TextToPdf <title> <text file> <PDF file>\n");
    return 2;
  }
  QFile input(arguments[2]);
  if (!input.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "TextToPdf: cannot read %s\n", qPrintable(arguments[2]));
    return 1;
  }
  QTextDocument document;
  // Notices are laid out in columns of fixed-width text.
  document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans Mono"), 8));
  document.setPlainText(QString::fromUtf8(input.readAll()));

  const QString output = arguments[3];
  const QString partial = output + QStringLiteral(".part");
  {
    QPdfWriter writer(partial);
    writer.setTitle(arguments[1]);
    writer.setCreator(QStringLiteral("Vantry"));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
    document.print(&writer);
  }
  if (QFile(partial).size() == 0) {
    std::fprintf(stderr, "TextToPdf: nothing was written to %s\n", qPrintable(partial));
    QFile::remove(partial);
    return 1;
  }
  QFile::remove(output);
  if (!QFile::rename(partial, output)) {
    std::fprintf(stderr, "TextToPdf: cannot write %s\n", qPrintable(output));
    QFile::remove(partial);
    return 1;
  }
  return 0;
}
