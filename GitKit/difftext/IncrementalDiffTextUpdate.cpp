#include "GitKit/difftext/IncrementalDiffTextUpdate.h"

#include "GitKit/difftext/DeltaRichTextBuilder.h"
#include "GitKit/difftext/DeltaRichTextManager.h"
#include "GitKit/difftext/DiffTextController.h"
#include "GitKit/difftext/DiffTextEdits.h"
#include "GitKit/difftext/DiffTextUpdatable.h"
#include "GitKit/difftext/RawAction.h"
#include "platform/BackgroundLoad.h"
#include "platform/DispatchQueue.h"
#include "platform/ui/text/TextStorage.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

namespace vantry {

namespace {

// The update action of `action`, which it uses up, its new delta's text
// taken from the cache or built but not stored yet (see keepText); none
// when the build was cancelled.
std::optional<DiffTextUpdateAction> cook(RawAction&& action, DeltaRichTextManager& manager,
                                         const IsCancelled& isCancelled) {
  const auto cooked = [&](Delta&& delta) -> std::optional<CookedDelta> {
    std::optional<DeltaRichText> text = manager.unstoredRichText(delta, isCancelled);
    if (!text) return std::nullopt;
    return CookedDelta{std::move(delta), std::move(*text)};
  };
  if (auto* insert = std::get_if<RawAction::Insert>(&action.change)) {
    std::optional<CookedDelta> delta = cooked(std::move(insert->delta));
    if (!delta) return std::nullopt;
    return DiffTextUpdateAction{DiffTextUpdateAction::Insert{std::move(*delta), std::move(insert->after)}};
  }
  if (auto* replace = std::get_if<RawAction::Replace>(&action.change)) {
    std::optional<CookedDelta> delta = cooked(std::move(replace->replacement));
    if (!delta) return std::nullopt;
    return DiffTextUpdateAction{DiffTextUpdateAction::Replace{std::move(replace->old), std::move(*delta)}};
  }
  return DiffTextUpdateAction{
      DiffTextUpdateAction::Delete{std::move(std::get<RawAction::Delete>(action.change).delta)}};
}

// Stores the new delta's text of a step whose turn came: a text is kept
// only then, so that a cancelled update keeps none of the texts it built
// ahead.
void keepText(const DiffTextUpdateAction& action, DeltaRichTextManager& manager) {
  if (const auto* insert = std::get_if<DiffTextUpdateAction::Insert>(&action.change))
    manager.store(insert->cooked.delta, insert->cooked.richText);
  if (const auto* replace = std::get_if<DiffTextUpdateAction::Replace>(&action.change))
    manager.store(replace->replacement.delta, replace->replacement.richText);
}

// One incremental update. Helpers on the shared pool cook the steps of a
// window that starts at the first step not applied yet, claiming them in
// order; the main thread applies the cooked steps at the window's start, one
// batch a turn, which moves the window on. Whoever completes what the next
// turn needs (the step at the window's start, or the notice of a
// cancellation) while no turn is posted or running posts that turn; a turn
// that leaves a cooked step at the window's start posts the next itself.
//
// Shared by the helpers and the posted turns; it may outlive the update,
// which then has nothing left for a helper to do.
class IncrementalUpdate : public std::enable_shared_from_this<IncrementalUpdate> {
 public:
  // Helpers in flight at most: the pool's threads but one, which is left
  // to the pool's other work (the storage's room among it). A file takes
  // several times as long to build as to put in, and a fixed few fell
  // behind the main thread's edits.
  static std::size_t helpers() {
    return std::size_t(std::max(1, QThreadPool::globalInstance()->maxThreadCount() - 1));
  }
  // The steps that may be cooked ahead of the first one not applied: a few
  // turns' worth, so that the helpers never wait for a turn to give them
  // work while the main thread applies the batch before.
  static constexpr std::size_t kCookedAhead = 2 * kDiffTextStepsPerTurn;

  IncrementalUpdate(std::shared_ptr<DeltaRichTextManager> manager,
                    std::weak_ptr<DiffTextController> controller, bool scrollToTop,
                    platform::CancellationToken token, std::function<void()> done)
      : m_manager(std::move(manager)),
        m_token(std::move(token)),
        m_controller(std::move(controller)),
        m_scrollToTop(scrollToTop),
        m_done(std::move(done)) {}

  // Shared pool: the steps from `old` to `fresh`, then their cooking.
  void plan(const std::vector<Delta>& old, const std::vector<Delta>& fresh) {
    // The room for the whole text is made at once, beside the planning:
    // growing the text and its runs file by file copied them over and
    // over. Sized for the deltas the text shows after the update, which
    // hold the ones it keeps.
    const auto add = [](DeltaRichTextBuilder::Size& room, const Delta& delta) {
      const DeltaRichTextBuilder::Size size = DeltaRichTextBuilder::sizeOf(delta);
      // With a footer, and with the pieces of one changed word in each
      // changed line.
      room.length += size.length + 1;
      room.runs += size.runs + 2 * size.changedLines + 1;
    };
    DeltaRichTextBuilder::Size kept;
    for (const Delta& delta : old) add(kept, delta);
    DeltaRichTextBuilder::Size coming;
    for (std::size_t index = 0; index < std::min(fresh.size(), kMaxRepresentedDeltas); ++index)
      add(coming, fresh[index]);
    // Only for texts that outweigh the text there: a few files replaced in
    // a long text would copy it for nothing. At least twice the text kept:
    // a list that grows by parts, each its own update, then copies its
    // text into a new room a few times, not at every part.
    if (coming.length > kept.length) {
      DeltaRichTextBuilder::Size room = coming;
      room.length = std::max(room.length, 2 * kept.length);
      room.runs = std::max(room.runs, 2 * kept.runs);
      makeRoom(room);
    }

    std::vector<RawAction> actions = rawActions(old, fresh);
    bool nothingToDo = false;
    bool post = false;
    {
      const std::lock_guard lock(m_mutex);
      m_actions = std::move(actions);
      m_steps.resize(m_actions.size());
      nothingToDo = m_actions.empty() || isStopped();
      // That turn finds nothing to apply and ends the update.
      if (nothingToDo) post = claimTurn();
    }
    if (post) postTurn();
    if (!nothingToDo) startHelpers();
  }

 private:
  struct Step {
    bool cooked = false;
    std::optional<DiffTextUpdateAction> action;  // none when its build was cancelled
  };

  bool isStopped() const { return m_ended || m_token.isCancelled(); }

  // Under m_mutex: the end of the window of steps that may be cooked now.
  std::size_t windowEnd() const { return std::min(m_steps.size(), m_applied + kCookedAhead); }

  // Under m_mutex: whether the caller is to post the next turn.
  bool claimTurn() {
    if (m_turnPosted || m_ended) return false;
    m_turnPosted = true;
    return true;
  }

  void postTurn() {
    platform::DispatchQueue::main().async([self = shared_from_this()] { self->turn(); });
  }

  // Tops the helpers up to as many as the window has steps nobody claimed.
  void startHelpers() {
    std::size_t starting = 0;
    {
      const std::lock_guard lock(m_mutex);
      if (isStopped()) return;
      const std::size_t unclaimed = windowEnd() > m_claimed ? windowEnd() - m_claimed : 0;
      const std::size_t wanted = std::min(helpers(), unclaimed);
      if (wanted > m_helpers) {
        starting = wanted - m_helpers;
        m_helpers = wanted;
      }
    }
    for (std::size_t i = 0; i < starting; ++i)
      platform::runOnPool(m_token, [self = shared_from_this()] { self->cookAhead(); });
  }

  // Shared pool, beside the helpers: the storage's memory for a text of
  // `size`, which the next turn takes in. Its pages are mapped here, where
  // they hold up no edit.
  void makeRoom(DeltaRichTextBuilder::Size size) {
    platform::runOnPool(m_token, [self = shared_from_this(), size] {
      platform::AttributedString::Room room(size.length, size.runs);
      const std::lock_guard lock(self->m_mutex);
      if (!self->isStopped()) self->m_room = std::move(room);
    });
  }

  // Shared pool: cooks the window's unclaimed steps in order until there is
  // none, or until the update stopped, which it then tells the main thread.
  void cookAhead() {
    const IsCancelled isCancelled = [this] { return m_ended.load() || m_token.isCancelled(); };
    for (;;) {
      std::size_t index = 0;
      bool post = false;
      bool leave = false;
      {
        const std::lock_guard lock(m_mutex);
        const bool stopped = isStopped();
        if (stopped || m_claimed >= windowEnd()) {
          --m_helpers;
          leave = true;
          post = stopped && claimTurn();
        } else {
          index = m_claimed++;
        }
      }
      if (leave) {
        if (post) postTurn();
        return;
      }
      // The claimed step is this helper's alone: cooking uses it up, so
      // that its deltas go here and not at the update's end.
      std::optional<DiffTextUpdateAction> action = cook(std::move(m_actions[index]), *m_manager, isCancelled);
      {
        const std::lock_guard lock(m_mutex);
        if (m_ended) {
          --m_helpers;
          return;
        }
        // A cancelled build is what the next turn needs to know, wherever
        // its step lies.
        const bool needed = index == m_applied || !action;
        m_steps[index] = Step{true, std::move(action)};
        post = needed && claimTurn();
      }
      if (post) postTurn();
    }
  }

  // Main thread: applies the batch of cooked steps at the window's start,
  // then asks for the next turn or ends the update.
  void turn();
  // Main thread: the steps of `batch` in order, from the first, in one
  // editing batch of the storage after taking `room` into it, counting in
  // `applied` the steps it applied (each action it uses up): every one but
  // the first only before `deadline`, and none once the update has to
  // stop, which it then answers false. The owner is told once, after the
  // batch, when a step was applied.
  bool apply(std::vector<DiffTextUpdateAction>& batch, std::optional<platform::AttributedString::Room>& room,
             std::chrono::steady_clock::time_point deadline, std::size_t& applied);
  void end();

  const std::shared_ptr<DeltaRichTextManager> m_manager;
  const platform::CancellationToken m_token;
  std::atomic<bool> m_ended{false};  // set on the main thread, read by the helpers' builds

  std::mutex m_mutex;                // guards what follows
  std::vector<RawAction> m_actions;  // set once by plan(), before any helper starts
  std::vector<Step> m_steps;
  std::size_t m_applied = 0;  // steps below it were applied
  std::size_t m_claimed = 0;  // steps below it were claimed by a helper
  std::size_t m_helpers = 0;  // helpers running
  bool m_turnPosted = false;  // a turn is posted or running
  // The storage's memory for the whole text, once made: the first turn
  // after takes it in.
  std::optional<platform::AttributedString::Room> m_room;

  // Main thread only.
  const std::weak_ptr<DiffTextController> m_controller;
  bool m_scrollToTop;
  std::function<void()> m_done;
};

void IncrementalUpdate::turn() {
  const auto deadline = std::chrono::steady_clock::now() + kDiffTextTurnTime;
  std::vector<DiffTextUpdateAction> batch;
  std::optional<platform::AttributedString::Room> room;
  bool stop = false;
  {
    const std::lock_guard lock(m_mutex);
    if (m_ended) return;
    stop = m_token.isCancelled();
    // The first step goes alone, so that the first file shows as early as
    // it can; later turns take every ready step up to the limit, so that
    // the view lays out and paints once for all of them.
    const std::size_t limit = m_applied == 0 ? 1 : kDiffTextStepsPerTurn;
    while (!stop && batch.size() < limit && m_applied < m_steps.size() && m_steps[m_applied].cooked) {
      Step& step = m_steps[m_applied];
      if (!step.action) {
        stop = true;
        break;
      }
      batch.push_back(std::move(*step.action));
      step.action.reset();
      ++m_applied;
    }
    // Taken by a turn that applies a step, not by one with none.
    if (!batch.empty()) room = std::exchange(m_room, std::nullopt);
  }
  // The pool cooks the next batch while this one is applied.
  if (!stop) startHelpers();
  std::size_t applied = 0;
  if (!batch.empty()) stop = !apply(batch, room, deadline, applied) || stop;
  bool post = false;
  {
    const std::lock_guard lock(m_mutex);
    if (!stop && applied < batch.size()) {
      // The steps the time left over go back for the next turn.
      const std::size_t left = batch.size() - applied;
      m_applied -= left;
      for (std::size_t index = 0; index < left; ++index)
        m_steps[m_applied + index].action = std::move(batch[applied + index]);
    }
    stop = stop || m_applied == m_steps.size() || m_token.isCancelled();
    // This turn asks for the next one itself, so that what the owner
    // posted while it ran comes first; else the helper that cooks the step
    // at the window's start will.
    post = !stop && m_steps[m_applied].cooked;
    m_turnPosted = post;
  }
  if (stop)
    end();
  else if (post)
    postTurn();
}

bool IncrementalUpdate::apply(std::vector<DiffTextUpdateAction>& batch,
                              std::optional<platform::AttributedString::Room>& room,
                              std::chrono::steady_clock::time_point deadline, std::size_t& applied) {
  // A newer update owns the text now, or it is gone with its view.
  if (m_token.isCancelled()) return false;
  const std::shared_ptr<DiffTextController> controller = m_controller.lock();
  const std::shared_ptr<DiffTextUpdatable> owner = controller ? controller->diffTextUpdatable() : nullptr;
  if (!owner) return false;
  bool going = true;
  // Each step applied, its text kept and its delta moved into the list,
  // before the next; a step of a view without storage changes neither text
  // nor list.
  const auto step = [&](DiffTextUpdateAction& action, platform::ui::TextStorage* storage) {
    keepText(action, *m_manager);
    if (storage) {
      applyUpdateAction(*storage, action, controller->deltaRangeCache());
      // The last use of the action: its new delta moves into the list.
      controller->applyToRepresentedDeltas(std::move(action));
    }
    ++applied;
  };
  // Whether the next step is to be applied: the first always, the others
  // until the turn's time is up or a newer update began (an observer of
  // the list may have started it).
  const auto goesOn = [&] {
    if (applied == batch.size()) return false;
    if (applied > 0 && std::chrono::steady_clock::now() >= deadline) return false;
    if (m_token.isCancelled()) {
      going = false;
      return false;
    }
    return true;
  };
  // One editing batch for the turn's steps: the view lays the text out
  // once for all of them.
  const bool edited = controller->editTextStorage([&](platform::ui::TextStorage& storage) {
    if (room) {
      storage.reserve(std::move(*room));
      room.reset();
    }
    while (goesOn()) step(batch[applied], &storage);
  });
  if (!edited) {
    while (goesOn()) step(batch[applied], nullptr);
  }
  if (applied == 0) return false;
  if (m_scrollToTop) {
    owner->moveToBeginningOfDocument();
    m_scrollToTop = false;
  }
  // Told once a turn, of all the steps the turn applied.
  owner->diffTextDidUpdate();
  return going;
}

void IncrementalUpdate::end() {
  {
    const std::lock_guard lock(m_mutex);
    m_ended = true;
    m_steps.clear();
  }
  // Called here, so that what it holds goes on the main thread and not
  // with the last helper.
  std::function<void()> done = std::exchange(m_done, nullptr);
  if (done) done();
}

}  // namespace

void applyDeltaChanges(std::shared_ptr<const std::vector<Delta>> fresh,
                       std::shared_ptr<DeltaRichTextManager> manager, std::vector<Delta> old,
                       std::weak_ptr<DiffTextController> controller, bool scrollToTop,
                       platform::CancellationToken token, std::function<void()> done) {
  auto update = std::make_shared<IncrementalUpdate>(std::move(manager), std::move(controller), scrollToTop,
                                                    token, std::move(done));
  platform::runOnPool(std::move(token), [update = std::move(update), old = std::move(old),
                                         fresh = std::move(fresh)] { update->plan(old, *fresh); });
}

}  // namespace vantry
