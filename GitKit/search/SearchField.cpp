/*
 * Joins a line edit to a SearchFieldModel that holds the tokens and the free text. Typing goes
 * from textEdited through freeTextEdited() into the model; the model answers through its hooks,
 * which redraw the text, show the rows of matching files or close the menu. A picked row comes
 * back through searchMenuDidSelect() and becomes a token. The widget's own text is the free text
 * alone, so positions are shifted by the number of tokens before they reach the model.
 */
#include "GitKit/search/SearchField.h"

#include "GitKit/search/SearchClient.h"
#include "GitKit/search/SearchMenuPlacement.h"
#include "GitKit/search/SearchMenuTableView.h"
#include "GitKit/search/SearchMenuWindow.h"
#include "GitKit/search/SearchOwner.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/Appearance.h"

#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

#include <cmath>

namespace vantry {

namespace {

// Room between the field's frame and the first chip, and after the last.
constexpr int kChipsInset = 4;

}  // namespace

// The hooks capture `this` and are only stored here: the model calls none of them while it is
// constructed, when the members after it do not exist yet.
SearchField::SearchField(QWidget* parent)
    : QLineEdit(parent),
      m_model(SearchFieldModel::Hooks{
          [this](const SearchMenuItems& rows) { showMenu(rows); },
          [this] { closeSearchMenu(); },
          [this] { showText(); },
      }) {
  configureAppearance();
  connect(this, &QLineEdit::textEdited, this, &SearchField::freeTextEdited);
}

SearchField::~SearchField() = default;

void SearchField::configureAppearance() {
  QFont large = QGuiApplication::font();
  large.setPointSizeF(13);
  setFont(large);
  // Translators: placeholder for the commit search field.
  setPlaceholderText(platform::ui::L("search.field.placeholder", "Search Commits"));
}

void SearchField::attach(const std::shared_ptr<SearchClient>& client, SearchOwner* owner) {
  // An owner set earlier wins. It is in place before the model subscribes to file results, because
  // showMenu() drops rows while there is no owner.
  if (!m_owner) m_owner = owner;
  m_model.attach(client);
}

SearchMenuTableView* SearchField::searchMenuTableView() const {
  return m_menu ? m_menu->tableView() : nullptr;
}

// The owner's menu window is this field's own once it has shown it; the
// field asks its own, so that it never calls into a window that is being
// destroyed around it (focus leaves the field then).
bool SearchField::isSearchMenuVisible() const { return m_menu && m_menu->isVisible(); }

bool SearchField::moveSelectionUp() {
  SearchMenuTableView* table = searchMenuTableView();
  if (!isSearchMenuVisible() || !table || table->selectedRow() < 0) return false;
  table->moveUp();
  return true;
}

bool SearchField::moveSelectionDown() {
  SearchMenuTableView* table = searchMenuTableView();
  // Unlike moveSelectionUp(), this does not ask for a highlighted row: the table is told to move
  // down even when nothing is highlighted yet.
  if (!isSearchMenuVisible() || !table) return false;
  table->moveDown();
  return true;
}

void SearchField::closeSearchMenu() {
  if (m_menu) m_menu->closeMenu();
}

bool SearchField::interceptsKeyEvent(const QKeyEvent&) const { return false; }

bool SearchField::suppressesSearchMenu() const { return false; }

void SearchField::searchMenuDidSelect(const std::shared_ptr<const SearchMenuItem>& item) {
  // A QPointer copy, which turns null if the window is deleted during the calls below.
  const QPointer<SearchMenuWindow> menu = m_menu;
  if (menu) menu->setShouldAnimateClose(true);
  // A token that is taken empties the free text, and the model then closes the menu through its
  // hook. The animation therefore has to be switched on before this call.
  m_model.insertToken(item->attachment());
  // Needed when the token was refused as a duplicate: the model then calls no hook and the menu
  // would stay open.
  closeSearchMenu();
  if (menu) menu->setShouldAnimateClose(false);
}

void SearchField::showMenu(const SearchMenuItems& rows) {
  if (rows.empty()) {
    closeSearchMenu();
    return;
  }
  // Rows that come in after the focus left the field are for no one: the
  // menu is picked from through the field's keys, and it floats above every
  // window.
  if (m_model.text().freeText().isEmpty() || !window()->isActiveWindow() || !hasFocus() || !m_owner) return;
  const std::shared_ptr<SearchClient> client = searchClient();
  if (!client || !client->allowsSearchMenu() || suppressesSearchMenu()) return;
  // A child window: made once, reused, deleted with the field.
  if (!m_menu) m_menu = new SearchMenuWindow(this);
  m_owner->setSearchMenuWindow(m_menu);

  // Files that are already tokens of the field are left out, since insertToken() would refuse
  // them.
  SearchMenuItems kept;
  for (const auto& row : rows)
    if (!m_model.text().containsToken(row->attachment()->hashableToken())) kept.push_back(row);
  m_menu->setMenuItems(std::move(kept));

  // In global coordinates, to match the screen's available geometry that the placement is given.
  const QRect field(mapToGlobal(QPoint(0, 0)), size());
  const QScreen* screen = this->screen();
  m_menu->setGeometry(
      SearchMenuPlacement::frame(field, int(rows.size()), screen ? screen->availableGeometry() : QRect()));
  m_menu->show();
  m_menu->raise();
  m_menu->tableView()->setSearchMenuListener(this);
}

void SearchField::freeTextEdited(const QString& text) {
  if (m_showingText) return;
  const qsizetype tokens = qsizetype(m_model.text().tokens().size());
  // The whole free text is replaced by what the widget now holds, whatever the edit was. With two
  // tokens and "ab" in the model, typing "c" gives the range {2, 2} and the replacement "abc".
  const platform::TextRange freeText{tokens, m_model.text().freeText().size()};
  // A refused edit, such as a pasted U+FFFC, is undone by putting the model's text back into the
  // widget.
  if (!m_model.replaceCharacters(freeText, text)) showText();
  updateGeometry();
}

void SearchField::showText() {
  m_showingText = true;
  // Equal text is not set again, because setText() would move the caret to the end and clear the
  // undo history.
  if (text() != m_model.text().freeText()) setText(m_model.text().freeText());
  m_showingText = false;
  // The left margin keeps the free text clear of the chips, so it has to follow each change of the
  // tokens.
  setTextMargins(tokensWidth(), 0, 0, 0);
  updateGeometry();
  update();
}

// Each width is rounded up by itself, as in tokenRect(), so that margin and chips agree: chips of
// 40.2 and 30 give 41 + 30 + 4 = 75. Without tokens there is no margin at all.
int SearchField::tokensWidth() const {
  int width = 0;
  for (const auto& token : m_model.text().tokens())
    width += int(std::ceil(m_cell.cellSize(token.get()).width()));
  return width == 0 ? 0 : width + kChipsInset;
}

QRect SearchField::tokenRect(size_t index) const {
  const auto& tokens = m_model.text().tokens();
  if (index >= tokens.size()) return {};
  // Adds up the chips in front: after a first chip 40.2 wide, the second starts at 4 + 41 = 45.
  // The chip is centred vertically in the field.
  int left = kChipsInset;
  for (size_t i = 0; i < index; ++i) left += int(std::ceil(m_cell.cellSize(tokens[i].get()).width()));
  const QSizeF size = m_cell.cellSize(tokens[index].get());
  const int height = int(std::ceil(size.height()));
  return {left, (this->height() - height) / 2, int(std::ceil(size.width())), height};
}

QSize SearchField::sizeHint() const {
  QSize hint = QLineEdit::sizeHint();
  hint.setWidth(hint.width() + tokensWidth());
  return hint;
}

void SearchField::paintEvent(QPaintEvent* event) {
  // The line edit paints first, background included; chips drawn before it would be covered.
  QLineEdit::paintEvent(event);
  const auto& tokens = m_model.text().tokens();
  if (tokens.empty()) return;
  QPainter painter(this);
  const AttachmentCell::Emphasis emphasis = hasFocus() && window()->isActiveWindow()
                                                ? AttachmentCell::Emphasis::editingInKeyWindow
                                                : AttachmentCell::Emphasis::inactive;
  const bool dark = platform::ui::Appearance::isDark(palette());
  for (size_t i = 0; i < tokens.size(); ++i) m_cell.draw(painter, tokenRect(i), *tokens[i], emphasis, dark);
}

void SearchField::keyPressEvent(QKeyEvent* event) {
  const qsizetype tokens = qsizetype(m_model.text().tokens().size());
  // Only a plain Backspace with the caret at the start and nothing selected takes a chip.
  // Otherwise the line edit handles the key and deletes free text.
  if (event->key() == Qt::Key_Backspace && event->modifiers() == Qt::NoModifier && cursorPosition() == 0 &&
      !hasSelectedText() && tokens > 0) {
    m_model.replaceCharacters({tokens - 1, 1}, QString());
    // replaceCharacters() does not call the textReplaced hook, so the margin and the chips are
    // refreshed here.
    showText();
    return;
  }
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Return picks the highlighted row; editing goes on as usual after it.
    if (SearchMenuTableView* table = searchMenuTableView()) table->chooseSelectedRow();
  }
  QLineEdit::keyPressEvent(event);
}

void SearchField::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // Comes after the base class, which selects all the text when focus arrives by Tab: setting the
  // caret drops that selection, so the next key does not replace the text.
  setCursorPosition(int(text().size()));
  // The chips are drawn differently with and without focus, so they are painted again.
  update();
}

void SearchField::focusOutEvent(QFocusEvent* event) {
  // The menu window never takes the focus, so losing it ends the editing.
  closeSearchMenu();
  QLineEdit::focusOutEvent(event);
  update();
}

bool SearchField::event(QEvent* event) {
  // Another window of the application came forward.
  if (event->type() == QEvent::WindowDeactivate) closeSearchMenu();
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const auto& tokens = m_model.text().tokens();
    for (size_t i = 0; i < tokens.size(); ++i) {
      if (tokenRect(i).contains(help->pos()) && tokens[i]->tooltip()) {
        QToolTip::showText(help->globalPos(), *tokens[i]->tooltip(), this, tokenRect(i));
        return true;
      }
    }
    // Outside a chip with a tooltip, one left from another chip is hidden. The event ends here
    // either way and does not reach the line edit's own tooltip handling.
    QToolTip::hideText();
    event->ignore();
    return true;
  }
  return QLineEdit::event(event);
}

}  // namespace vantry
