/*
 * Keeps one process-wide view factory, which setFactory() replaces and make() calls; an empty
 * factory gives null instead of throwing.
 */
#include "GitKit/historyview/CommitSignaturePlace.h"

namespace vantry {

namespace {

CommitSignaturePlace::Factory& factory() {
  static CommitSignaturePlace::Factory registered;
  return registered;
}

}  // namespace

void CommitSignaturePlace::setFactory(Factory made) { factory() = std::move(made); }

QWidget* CommitSignaturePlace::make(QWidget* parent) { return factory() ? factory()(parent) : nullptr; }

}  // namespace vantry
