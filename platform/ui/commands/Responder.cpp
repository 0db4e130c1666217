/*
 * Keeps a map from command name to handlers, from which a CommandTable answers whether it handles
 * a command, runs it and validates its item.
 */
#include "platform/ui/commands/Responder.h"

namespace platform::ui {

void CommandTable::add(const QString& command, Perform perform, Validate validate) {
  // Adding a name again replaces both handlers, so an omitted validate drops the earlier one.
  m_entries[command] = Entry{std::move(perform), std::move(validate)};
}

void CommandTable::remove(const QString& command) { m_entries.erase(command); }

bool CommandTable::handles(const QString& command) const { return m_entries.contains(command); }

void CommandTable::perform(const Command& command) {
  const auto found = m_entries.find(command.name);
  if (found != m_entries.end() && found->second.perform) found->second.perform(command);
}

void CommandTable::validate(const Command& command, CommandItemState& state) {
  const auto found = m_entries.find(command.name);
  // Without a validate handler the state stays as the caller passed it.
  if (found != m_entries.end() && found->second.validate) found->second.validate(command, state);
}

}  // namespace platform::ui
