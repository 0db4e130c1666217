#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <optional>

namespace platform::ui {

// What a menu item or toolbar item shows; a responder's validation may change
// it before the item appears.
struct CommandItemState {
  bool enabled = true;
  std::optional<Qt::CheckState> checkState;  // none: the item's own is kept
  std::optional<QString> title;              // none: the item's own is kept
};

// One command on its way through the chain: its name ("increaseFontSize"),
// the item's value (a tag or a represented object) and the modifiers held
// when it was sent.
struct Command {
  QString name;
  QVariant value;
  Qt::KeyboardModifiers modifiers;
};

// A link of the command chain. Widgets, window controllers, documents and the
// application delegate take part by deriving from it as well (it is no
// QObject, so a widget can be one too).
class Responder {
 public:
  virtual ~Responder() = default;

  // The link that follows this one after a window's widgets (a window's
  // controller is followed by its document); null ends that part of the
  // chain, and the application delegate comes last.
  virtual Responder* nextResponder() const { return nullptr; }

  virtual bool handles(const QString& command) const = 0;
  virtual void perform(const Command& command) = 0;
  // Called only for a command that `handles` answered true for; leave
  // `state` as it is to keep the item enabled.
  virtual void validate(const Command& command, CommandItemState& state) {
    (void)command;
    (void)state;
  }
};

// A responder built from a table of handlers, for the common case where the
// commands are known when the object is made.
class CommandTable : public Responder {
 public:
  using Perform = std::function<void(const Command&)>;
  using Validate = std::function<void(const Command&, CommandItemState&)>;

  void add(const QString& command, Perform perform, Validate validate = {});
  void remove(const QString& command);

  bool handles(const QString& command) const override;
  void perform(const Command& command) override;
  void validate(const Command& command, CommandItemState& state) override;

 private:
  struct Entry {
    Perform perform;
    Validate validate;
  };
  std::map<QString, Entry> m_entries;
};

}  // namespace platform::ui
