/*
 * Works out the diff font, its bold and italic variants and the gutter font from the user
 * defaults, and keeps them in one shared set of caches. A reader takes the lock and fills what is
 * still empty; a stored name is looked up in the font database and falls back to a default font.
 * The setters drop the cached diff font, write the defaults and queue a change notification, and
 * the next reader builds the font again.
 */
#include "themes/FontManager.h"

#include "platform/DispatchQueue.h"
#include "platform/NotificationQueue.h"
#include "platform/UserDefaults.h"
#include "platform/ui/commands/Modifiers.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace vantry {

namespace {

using platform::UserDefaults;

// Regular faces are stored by their family alone.
const QStringList kRegularStyles = {QStringLiteral("Regular"), QStringLiteral("Book"),
                                    QStringLiteral("Normal"), QStringLiteral("Roman"), QString()};
// Must be lower case: load() lowers only the family name before it looks for these words in it.
const QStringList kExcludedFamilyWords = {QStringLiteral("emoji")};

// fontName() writes styles in this form and font() compares in it, so "Bold Oblique" is stored as
// "BoldOblique" and found again.
QString compact(QString style) { return style.remove(QLatin1Char(' ')); }

// The widest digit of one font, measured once per font.
class AdvanceCache {
 public:
  // Holds one font at a time, so the diff and gutter fonts would displace each other in a shared
  // cache. A font change needs no explicit clearing, as the comparison notices it.
  double advance(const QFont& font) {
    std::lock_guard lock(m_mutex);
    if (!m_font || !(*m_font == font)) {
      m_font = font;
      m_advance.reset();
    }
    if (!m_advance) {
      const QFontMetricsF metrics(font);
      double widest = 0;
      for (QChar digit : QStringLiteral("0123456789\u2212"))
        widest = std::max(widest, metrics.horizontalAdvance(digit));
      m_advance = widest;
    }
    return *m_advance;
  }

 private:
  std::mutex m_mutex;
  std::optional<QFont> m_font;
  std::optional<double> m_advance;
};

// The installed fixed-pitch families, read once on a background queue; a
// reader waits for the read to finish.
class FamilyLoader {
 public:
  static FamilyLoader& shared() {
    static FamilyLoader loader;
    return loader;
  }

  QStringList familyNames() {
    QStringList names;
    // The constructor queued the load before any reader can get here, so this block finds the list
    // complete.
    m_queue.sync([&] { names = m_familyNames; });
    return names;
  }

 private:
  FamilyLoader() : m_queue(QStringLiteral("com.quendar.larkspan.FontNameLoader-serial")) {
    // Queued from the body, when m_familyNames already exists: it is declared after m_queue and so
    // is constructed later.
    m_queue.async([this] { m_familyNames = load(); });
  }

  static QStringList load() {
    // The system's fixed font goes first, without the isFixedPitch() test. If the loop adds it
    // again, the duplicate check below keeps the first place.
    QStringList families{QFontDatabase::systemFont(QFontDatabase::FixedFont).family()};
    for (const QString& family : QFontDatabase::families())
      if (QFontDatabase::isFixedPitch(family)) families.append(family);
    QStringList result;
    for (const QString& family : families) {
      if (family.isEmpty() || result.contains(family)) continue;
      if (std::ranges::any_of(kExcludedFamilyWords,
                              [&](const QString& word) { return family.toLower().contains(word); }))
        continue;
      result.append(family);
    }
    return result;
  }

  platform::DispatchQueue m_queue;
  QStringList m_familyNames;  // on m_queue
};

// The mutex is recursive because its holders call each other: variant() calls font(), which can
// reach monospacedFamilyNames() through fontName(), and all three lock it. A plain mutex would
// deadlock there. The advance caches have locks of their own.
struct Caches {
  std::recursive_mutex mutex;
  std::optional<QFont> font, bold, italic, boldItalic, gutter;
  QStringList families;
  AdvanceCache fontAdvance, gutterAdvance;
};

Caches& caches() {
  static Caches shared;
  return shared;
}

UserDefaults& defaults() { return UserDefaults::standard(); }

// Called with the lock held whenever the diff font cache changes.
void fontDidChange(const std::optional<QFont>& previous) {
  Caches& c = caches();
  // Nothing changed when both are empty or both hold equal fonts. Filling an empty cache counts as
  // a change, so variants left from an earlier font go at that point.
  if (previous.has_value() == c.font.has_value() && (!previous || *previous == *c.font)) return;
  c.gutter.reset();
  c.bold.reset();
  c.italic.reset();
  c.boldItalic.reset();
}

// Fills one variant slot of Caches on first use. The slot comes in by reference and is read only
// once the lock is held.
QFont variant(std::optional<QFont>& cache, bool bold, bool italic) {
  Caches& c = caches();
  std::lock_guard lock(c.mutex);
  if (!cache) {
    // Must come before the slot is written: if font() has to make the diff font, fontDidChange()
    // empties all the variant slots, this one included.
    QFont font = FontManager::font();
    font.setStyleName(QString());  // a style name would override the traits
    if (bold) font.setBold(true);
    if (italic) font.setItalic(true);
    cache = font;
  }
  return *cache;
}

}  // namespace

QFont systemMonospacedFont(double size, QFont::Weight weight) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSizeF(size);
  font.setWeight(weight);
  return font;
}

QStringList FontManager::recommendedFamilyNames() {
  return {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
          QStringLiteral("Noto Sans Mono"), QStringLiteral("Hack"), QStringLiteral("Source Code Pro")};
}

// Zero stands for nothing stored and cannot be a real size, the smallest being 5. A stored 80
// gives 0 here and so 11.5 from fontSize().
double FontManager::storedSize() {
  const double stored = double(float(defaults().doubleValue(kFontSizeKey)));
  // A size written by hand or by another program outside the bounds (or no
  // number at all) reads as nothing stored.
  if (!std::isfinite(stored) || stored < kMinimumSize || stored > kMaximumSize) return 0;
  return stored;
}

double FontManager::fontSize() {
  const double stored = storedSize();
  return stored == 0 ? kDefaultSize : stored;
}

QString FontManager::fontName() { return defaults().stringValue(kFontNameKey).value_or(defaultFontName()); }

QFont FontManager::font() {
  Caches& c = caches();
  std::lock_guard lock(c.mutex);
  if (c.font) return *c.font;
  const double size = fontSize();
  std::optional<QFont> made = font(fontName(), size);
  // A stored name that no installed font has (removed, or garbage) reads as
  // the default diff font.
  if (!made) made = font(defaultFontName(), size);
  // Reached only when the default is a recommended family in the cached list that the font
  // database no longer has; the system name always yields a font.
  if (!made) {
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSizeF(size);
    made = fixed;
  }
  const std::optional<QFont> previous = c.font;
  c.font = made;
  // The previous font is empty here, so this always drops the variants and the gutter font, and
  // their next readers make them anew.
  fontDidChange(previous);
  return *c.font;
}

void FontManager::clearFontCache() {
  Caches& c = caches();
  std::lock_guard lock(c.mutex);
  const std::optional<QFont> previous = c.font;
  c.font.reset();
  fontDidChange(previous);
}

std::optional<QFont> FontManager::font(const QString& name, double size) {
  if (name.startsWith(kSystemMonospacedFontName)) {
    QFont system = systemMonospacedFont(size, weight(name));
    if (name.endsWith(QLatin1String("Italic")) || name.endsWith(QLatin1String("Oblique")))
      system.setItalic(true);
    return system;
  }
  const qsizetype dash = name.lastIndexOf(QLatin1Char('-'));
  const QStringList families = QFontDatabase::families();
  auto make = [&](const QString& family, const QString& style) -> std::optional<QFont> {
    // QFont accepts any family name and Qt substitutes another font for an unknown one, so a
    // missing family has to be detected here.
    if (!families.contains(family)) return std::nullopt;
    QFont result(family);
    if (!style.isEmpty()) {
      const QStringList styles = QFontDatabase::styles(family);
      const auto found = std::ranges::find_if(styles, [&](const QString& s) { return compact(s) == style; });
      if (found == styles.end()) return std::nullopt;
      // The 12 only satisfies the call's size parameter; setPointSizeF() below replaces it.
      result = QFontDatabase::font(family, *found, 12);
    }
    result.setPointSizeF(size);
    return result;
  };
  // The whole name goes first so that a family with a dash in it is found. Otherwise the last dash
  // splits it: "Hack-BoldItalic" gives the family "Hack" and a style that reads "BoldItalic"
  // without its spaces.
  if (std::optional<QFont> whole = make(name, QString())) return whole;
  if (dash > 0) return make(name.left(dash), name.mid(dash + 1));
  return std::nullopt;
}

// Without a dash the piece is the whole name, so ".SystemMonospaced" gives Normal, while
// ".SystemMonospaced-SemiboldItalic" gives DemiBold. The match is case-sensitive.
QFont::Weight FontManager::weight(const QString& fontName) {
  const QString piece = fontName.section(QLatin1Char('-'), -1);
  const std::pair<const char*, QFont::Weight> prefixes[] = {
      {"Regular", QFont::Normal},    {"Light", QFont::Light}, {"Medium", QFont::Medium},
      {"Semibold", QFont::DemiBold}, {"Bold", QFont::Bold},   {"Heavy", QFont::Black}};
  for (const auto& [prefix, weight] : prefixes)
    if (piece.startsWith(QLatin1String(prefix))) return weight;
  return QFont::Normal;
}

// Asks QFontInfo, which describes the font actually matched rather than the one requested.
QString FontManager::fontName(const QFont& font) {
  const QFontInfo info(font);
  const QString style = info.styleName();
  if (kRegularStyles.contains(style)) return info.family();
  return info.family() + QLatin1Char('-') + compact(style);
}

QString FontManager::defaultFontName() {
  const QStringList recommended = monospacedFamilyNames().first;
  if (recommended.isEmpty()) return kSystemMonospacedFontName;
  return recommended.front();
}

std::pair<QStringList, QStringList> FontManager::monospacedFamilyNames() {
  QStringList all;
  {
    Caches& c = caches();
    std::lock_guard lock(c.mutex);
    // An empty list means not read yet. clearFontCache() leaves the list alone, so it does not
    // pick up families installed later.
    if (c.families.isEmpty()) c.families = FamilyLoader::shared().familyNames();
    all = c.families;
  }
  QStringList recommended;
  for (const QString& family : recommendedFamilyNames()) {
    // removeAll() both tells whether the family is installed and takes it out of the others.
    if (all.removeAll(family) > 0) recommended.append(family);
  }
  if (recommended.size() >= 2) return {recommended, {}};
  return {recommended, all};
}

void FontManager::setFontName(const QString& name) {
  if (name == fontName()) return;
  clearFontCache();
  // The default is kept as a missing key, so it goes on following the first recommended family
  // installed.
  if (name == defaultFontName()) {
    defaults().remove(kFontNameKey);
  } else {
    defaults().setValue(kFontNameKey, name);
  }
  postFontChange();
}

void FontManager::setFontSize(double size) {
  const double stored = storedSize();
  // With nothing stored the default is in force, so asking for 11.5 is then no change.
  if (stored == 0 ? size == kDefaultSize : size == stored) return;
  clearFontCache();
  defaults().setValue(kFontSizeKey, std::clamp(size, kMinimumSize, kMaximumSize));
  postFontChange();
}

// Stores the font as a name and a size through the two setters. These may post as well, but posts
// are coalesced by name.
void FontManager::setFont(const QFont& newFont) {
  if (newFont == font()) return;
  clearFontCache();
  setFontName(fontName(newFont));
  setFontSize(newFont.pointSizeF());
  postFontChange();
}

QFont FontManager::boldFont() { return variant(caches().bold, true, false); }
QFont FontManager::italicFont() { return variant(caches().italic, false, true); }
QFont FontManager::boldItalicFont() { return variant(caches().boldItalic, true, true); }

QFont FontManager::gutterFont() {
  Caches& c = caches();
  std::lock_guard lock(c.mutex);
  if (!c.gutter) {
    const double stored = storedSize();
    // The default of 8.5 is 11.5 less 3, the same distance a stored size gets: 14 gives 11.
    c.gutter = systemMonospacedFont(stored == 0 ? kDefaultGutterSize : stored - 3, QFont::Normal);
  }
  return *c.gutter;
}

// font() has released the cache lock before advance() takes its own, so the two are not nested
// here.
double FontManager::digitAdvance() { return caches().fontAdvance.advance(font()); }
double FontManager::gutterDigitAdvance() { return caches().gutterAdvance.advance(gutterFont()); }

// Steps from the size in force: with nothing stored, 11.5 becomes 12.5, or 12 with the option key.
void FontManager::increaseFontSize(Qt::KeyboardModifiers modifiers) {
  setFontSize(fontSize() + (platform::ui::isOptionHeld(modifiers) ? 0.5 : 1.0));
}

// The lower bound is kept by setFontSize(): a full step from 5.5 asks for 4.5 and stores 5.
void FontManager::decreaseFontSize(Qt::KeyboardModifiers modifiers) {
  setFontSize(fontSize() - (platform::ui::isOptionHeld(modifiers) ? 0.5 : 1.0));
}

void FontManager::postFontChange() {
  platform::NotificationQueue::defaultQueue().enqueue(platform::Notification{kDiffFontDidChange, {}, {}},
                                                      platform::NotificationQueue::PostingStyle::asap,
                                                      platform::NotificationQueue::coalesceOnName);
}

}  // namespace vantry
