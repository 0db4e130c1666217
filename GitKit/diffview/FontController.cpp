#include "GitKit/diffview/FontController.h"

#include "platform/NotificationCenter.h"
#include "platform/ui/dialogs/FontPanel.h"
#include "themes/FontManager.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <cmath>
#include <optional>

namespace vantry {

namespace {

// None when the font reports no family.
std::optional<QString> familyOf(const QFont& font) {
  const QString family = QFontInfo(font).family();
  if (family.isEmpty()) return std::nullopt;
  return family;
}

// `base` in `family`, keeping its size, weight and slant; `base` itself when
// no such family is installed.
QFont convertToFamily(const QFont& base, const QString& family) {
  if (!QFontDatabase::families().contains(family)) return base;
  QFont converted(family);
  converted.setPointSizeF(base.pointSizeF());
  converted.setWeight(base.weight());
  converted.setItalic(base.italic());
  return converted;
}

}  // namespace

FontController& FontController::shared() {
  static FontController* controller = new FontController();  // lives as long as the process
  return *controller;
}

FontController::FontController(QObject* parent) : QObject(parent) {
  m_diffFontFamilyName = familyOf(FontManager::font()).value_or(QString());
  const auto [preferred, others] = FontManager::monospacedFamilyNames();
  setPreferredDiffFontFamilyNames(preferred);
  setRecentDiffFontFamilyNames(others);
  updateFontNames();
  const double size = FontManager::font().pointSizeF();
  setDiffFontPointSize(size);
  setEditedDiffFontPointSize(size);
  m_isChangingFont = false;
  m_updateSink = platform::NotificationCenter::defaultCenter().addObserver(
      FontManager::kDiffFontDidChange, nullptr,
      [this](const platform::Notification&) { diffFontDidChange(); });
}

void FontController::setDiffFontFamilyName(const QString& family) {
  if (family == m_diffFontFamilyName) return;
  m_diffFontFamilyName = family;
  Q_EMIT diffFontFamilyNameChanged();
  m_isChangingFont = true;
  applyFamily(family);
}

void FontController::setDiffFontName(const FontAndDisplayName& face) {
  m_diffFontName = face;
  Q_EMIT diffFontNameChanged();
  applyFace();
}

void FontController::setDiffFontPointSize(double size) {
  // A NaN never equals the held size; it is refused by the size rule.
  if (size == m_diffFontPointSize) return;
  m_diffFontPointSize = size;
  Q_EMIT diffFontPointSizeChanged();
  applySize();
}

void FontController::setEditedDiffFontPointSize(double size) {
  m_editedDiffFontPointSize = size;
  Q_EMIT editedDiffFontPointSizeChanged();
}

void FontController::setPreferredDiffFontFamilyNames(const QStringList& names) {
  m_preferredDiffFontFamilyNames = names;
  Q_EMIT preferredDiffFontFamilyNamesChanged();
}

void FontController::setRecentDiffFontFamilyNames(const QStringList& names) {
  m_recentDiffFontFamilyNames = names;
  Q_EMIT recentDiffFontFamilyNamesChanged();
}

void FontController::setDiffFontNames(const QList<FontAndDisplayName>& names) {
  m_diffFontNames = names;
  Q_EMIT diffFontNamesChanged();
}

void FontController::applyFamily(const QString& family) {
  platform::ui::FontPanel& panel = platform::ui::FontPanel::current();
  // The diff font, not the panel's selection: that stays behind when the
  // font changes elsewhere (the size commands), and converting it would undo
  // the change.
  const QFont base = FontManager::font();
  QFont font;
  if (family == FontManager::kSystemMonospacedFontName) {
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(base.pointSizeF());
    font.setWeight(QFont::Normal);
  } else {
    font = convertToFamily(base, family);
  }
  panel.setSelectedFont(font);
  FontManager::setFont(font);
}

void FontController::applyFace() {
  if (m_diffFontName.fontName.isEmpty()) return;
  const std::optional<QFont> font = FontManager::font(m_diffFontName.fontName, FontManager::fontSize());
  if (!font) return;
  m_isChangingFont = true;
  platform::ui::FontPanel::current().setSelectedFont(*font);
  FontManager::setFont(*font);
}

void FontController::applySize() {
  if (m_diffFontName.fontName.isEmpty()) return;
  // The font manager keeps sizes within its bounds; a size that is no size
  // at all never reaches it.
  if (!std::isfinite(m_diffFontPointSize) || m_diffFontPointSize <= 0) return;
  const std::optional<QFont> font = FontManager::font(m_diffFontName.fontName, m_diffFontPointSize);
  if (!font) return;
  platform::ui::FontPanel::current().setSelectedFont(*font);
  FontManager::setFont(*font);
}

void FontController::updateFontNames() {
  const QFont current = FontManager::font();
  const QString family = familyOf(current).value_or(QString());
  const QStringList styles = QFontDatabase::styles(family);
  if (styles.isEmpty()) return;
  const QString currentName = FontManager::fontName(current);
  QList<FontAndDisplayName> names;
  std::optional<FontAndDisplayName> selected;
  for (const QString& style : styles) {
    const FontAndDisplayName face{FontManager::fontName(QFontDatabase::font(family, style, 12)), style};
    if (face.fontName.isEmpty() || face.displayName.isEmpty() || names.contains(face)) continue;
    names.append(face);
    if (face.fontName == currentName) selected = face;
  }
  setDiffFontNames(names);
  if (selected) setDiffFontName(*selected);
}

void FontController::diffFontDidChange() {
  const QFont current = FontManager::font();
  const std::optional<QString> family = familyOf(current);
  if (!family) return;
  // The family is the diff font's own: shown, not applied again, which
  // could only undo what changed elsewhere (a size, a face the family
  // conversion does not keep) and would count as a change of this
  // controller, giving a family picked in the font panel the size of the
  // size box.
  const bool wasChanging = m_isChangingFont;
  if (*family != m_diffFontFamilyName) {
    m_diffFontFamilyName = *family;
    Q_EMIT diffFontFamilyNameChanged();
  }
  if (!m_preferredDiffFontFamilyNames.contains(*family)) setRecentDiffFontFamilyNames({*family});
  updateFontNames();
  if (m_editedDiffFontPointSize != FontManager::font().pointSizeF()) {
    double size = m_editedDiffFontPointSize;
    if (!wasChanging) {
      size = FontManager::fontSize();
      setEditedDiffFontPointSize(size);
    }
    setDiffFontPointSize(size);
  }
  m_isChangingFont = false;
}

void FontController::chooseFamilyRow(const QString& tag) {
  setDiffFontFamilyName(tag);
  if (tag != kOtherFamilyTag) return;
  setDiffFontFamilyName(familyOf(FontManager::font()).value_or(QStringLiteral("<default>")));
  openFontPanel();
}

void FontController::openFontPanel() {
  platform::ui::FontPanel& panel = platform::ui::FontPanel::current();
  panel.setSelectedFont(FontManager::font());
  panel.orderFront([](const QFont& font) { FontManager::setFont(font); });
}

QString FontController::displayName(const QString& family) {
  if (family == FontManager::kSystemMonospacedFontName)
    return QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
  return family;
}

}  // namespace vantry
