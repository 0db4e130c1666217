#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <Qt>

#include <optional>
#include <utility>

namespace vantry {

// The system's fixed-pitch font at `size` points.
QFont systemMonospacedFont(double size, QFont::Weight weight = QFont::Normal);

// The diff font (the user's fixed-pitch font for all code), its bold and
// italic variants, and the smaller gutter font for line numbers, with the
// widest-digit advance of each. Stored in the standard user defaults under
// "fixedPitchFontName" (a font name: the family, or "Family-Style" for a
// style other than the regular one) and "fixedPitchFontSize" (points).
// Every change is announced as one coalesced "diffFontDidChange" per pass of
// the main loop.
//
// The writers run on the main thread; the readers (fonts and advances) may
// also run on worker threads: the caches are guarded by a lock.
class FontManager {
 public:
  FontManager() = delete;

  static inline const QString kDiffFontDidChange = QStringLiteral("diffFontDidChange");
  static inline const QString kFontNameKey = QStringLiteral("fixedPitchFontName");
  static inline const QString kFontSizeKey = QStringLiteral("fixedPitchFontSize");
  // Names that start with this stand for the system's fixed-pitch font, in
  // the weight (and italic) that the part after "-" names.
  static inline const QString kSystemMonospacedFontName = QStringLiteral(".SystemMonospaced");
  static constexpr double kDefaultSize = 11.5;
  static constexpr double kMinimumSize = 5;
  static constexpr double kMaximumSize = 72;
  static constexpr double kDefaultGutterSize = 8.5;

  // In order of preference; the ones installed are offered.
  static QStringList recommendedFamilyNames();

  static QFont font();
  static void setFont(const QFont& font);
  static QString fontName();
  static void setFontName(const QString& name);
  static double fontSize();
  static void setFontSize(double size);

  static QFont boldFont();
  static QFont italicFont();
  static QFont boldItalicFont();
  static QFont gutterFont();

  // Widest advance of "0123456789" and U+2212, in points.
  static double digitAdvance();
  static double gutterDigitAdvance();

  // The font a stored name stands for, at `size`; none when no installed font
  // has that name.
  static std::optional<QFont> font(const QString& name, double size);
  // The weight the last "-" piece of a name begins with; regular otherwise.
  static QFont::Weight weight(const QString& fontName);
  // The name that stands for `font`, as stored.
  static QString fontName(const QFont& font);
  static QString defaultFontName();
  // (recommended families installed, other fixed-pitch families): only the
  // recommended ones once two or more of them are installed.
  static std::pair<QStringList, QStringList> monospacedFamilyNames();

  // One step up or down: 0.5 points while the option key is held, else 1.
  static void increaseFontSize(Qt::KeyboardModifiers modifiers);
  static void decreaseFontSize(Qt::KeyboardModifiers modifiers);

 private:
  static void clearFontCache();
  static void postFontChange();
  static double storedSize();
};

}  // namespace vantry
