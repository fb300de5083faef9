// The sequence runner: one queue of timed wake-ups shared by waiting sequences and delayed calls.
//
// Wake-ups are filed by due frame, each frame's list in the order they were scheduled, which is the
// order (due frame, then scheduling) tick() needs. A sorted map of lists rather than a heap: the usual
// case is many wake-ups sharing a handful of due frames, and appending to a list (and walking it) is much
// cheaper than sifting a heap of thousands. Entries are never removed when their sequence or call goes
// away: a wake-up whose target is gone is simply skipped when its frame comes.
//
// A coroutine frame that is executing right now (a sequence being resumed, possibly several nested when
// one sequence starts another) is never destroyed under its own feet: stop() and clearOwner() mark it
// and the runner destroys it once control comes back from resume().
#include "platform/engine/sequence.hpp"

#include <algorithm>
#include <exception>
#include <map>
#include <utility>

namespace loaf {

void Sequence::promise_type::unhandled_exception() noexcept {
  std::terminate();
}

Sequence& Sequence::operator=(Sequence&& o) noexcept {
  if (this != &o) {
    if (h_) h_.destroy();
    h_ = o.h_;
    o.h_ = nullptr;
  }
  return *this;
}

Sequence::~Sequence() {
  if (h_) h_.destroy();
}

void Wait::await_suspend(Sequence::Handle h) const {
  // A routine resumed outside any runner just stays suspended here until its frame is destroyed.
  if (SequenceRunner* runner = h.promise().runner) runner->suspend(h, seconds);
}

namespace {

// A table of live entries addressed by ids that are never reused: the low half of an id is the slot,
// the high half the slot's generation, so an id outliving its entry finds nothing.
template <class T>
class Slots {
 public:
  std::uint64_t insert(T value) {
    std::uint32_t index;
    if (free_.empty()) {
      index = static_cast<std::uint32_t>(slots_.size());
      slots_.emplace_back();
    } else {
      index = free_.back();
      free_.pop_back();
    }
    Slot& s = slots_[index];
    s.value = std::move(value);
    s.live = true;
    ++live_;
    return (static_cast<std::uint64_t>(s.generation) << 32) | index;
  }

  T* find(std::uint64_t id) {
    const auto index = static_cast<std::uint32_t>(id);
    if (index >= slots_.size()) return nullptr;
    Slot& s = slots_[index];
    return s.live && s.generation == static_cast<std::uint32_t>(id >> 32) ? &s.value : nullptr;
  }

  void erase(std::uint64_t id) {
    Slot& s = slots_[static_cast<std::uint32_t>(id)];
    s.value = T{};
    s.live = false;
    ++s.generation;
    --live_;
    free_.push_back(static_cast<std::uint32_t>(id));
  }

  // Calls fn(id, value) for every live entry; fn must not insert or erase.
  template <class Fn>
  void forEachWithId(Fn fn) {
    for (std::uint32_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].live) fn((static_cast<std::uint64_t>(slots_[i].generation) << 32) | i, slots_[i].value);
  }
  template <class Fn>
  void forEach(Fn fn) const {
    for (const Slot& s : slots_)
      if (s.live) fn(s.value);
  }

  std::size_t size() const { return live_; }

 private:
  struct Slot {
    T value{};
    std::uint32_t generation = 1;  // never 0, so no live entry has id 0
    bool live = false;
  };
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
  std::size_t live_ = 0;
};

struct Wake {
  std::uint64_t id;
  bool call;
};

}  // namespace

struct SequenceRunner::Impl {
  struct Running {
    Sequence::Handle h;
    OwnerId owner = 0;
    std::string name;
    std::uint64_t started = 0;  // start order, for the overlay
    bool waiting = false;       // has a wake-up queued
    double waitSeconds = 0.0;   // while waiting: the wait asked for, and the frame it ends on
    std::int64_t due = 0;
    bool executing = false;  // inside resume() right now
    bool stopped = false;    // ended while executing; destroyed when control returns
  };
  struct Delayed {
    OwnerId owner = 0;
    std::function<void()> fn;
    std::string label;
    double seconds = 0.0;
    std::int64_t due = 0;
  };

  explicit Impl(const GameClock& c) : clock(c) {}

  const GameClock& clock;
  Slots<Running> running;
  Slots<Delayed> calls;
  // Wake-ups by due frame; each frame's list is in scheduling order, so walking the map in order and each
  // list front to back gives the order (due frame, then scheduling).
  std::map<std::int64_t, std::vector<Wake>> queue;
  std::vector<std::vector<Wake>> spareLists;  // emptied lists kept for their capacity
  std::uint64_t startCount = 0;

  // Returns the frame the wake-up is due on.
  std::int64_t schedule(double seconds, std::uint64_t id, bool call) {
    const std::int64_t due = clock.frame + clock.framesFor(seconds);
    auto [it, added] = queue.try_emplace(due);
    if (added && !spareLists.empty()) {
      it->second = std::move(spareLists.back());
      spareLists.pop_back();
    }
    it->second.push_back(Wake{id, call});
    return due;
  }

  void recycle(std::vector<Wake>&& list) {
    list.clear();
    if (spareLists.size() < 8) spareLists.push_back(std::move(list));
  }

  // Resumes the sequence `id` (live, not executing) and afterwards destroys it when it finished or was
  // stopped meanwhile. An executing entry is only ever marked, never erased, so it is still there after
  // resume(); it is looked up again because sequences started meanwhile may have moved the table.
  void resume(std::uint64_t id) {
    Running* r = running.find(id);
    r->executing = true;
    Sequence::Handle h = r->h;
    h.resume();
    r = running.find(id);
    r->executing = false;
    if (h.done() || r->stopped) {
      running.erase(id);
      h.destroy();
    }
  }

  // Ends the sequences selected by `pick`: executing ones are marked, the others destroyed. Frames are
  // destroyed only after the table is updated, because a local's destructor may call back into the runner.
  template <class Pick>
  void end(Pick pick) {
    std::vector<std::uint64_t> ids;
    std::vector<Sequence::Handle> doomed;
    running.forEachWithId([&](std::uint64_t id, Running& r) {
      if (r.stopped || !pick(r)) return;
      if (r.executing) {
        r.stopped = true;
      } else {
        ids.push_back(id);
        doomed.push_back(r.h);
      }
    });
    for (std::uint64_t id : ids) running.erase(id);
    for (Sequence::Handle h : doomed) h.destroy();
  }

  template <class Pick>
  void dropCalls(Pick pick) {
    std::vector<std::uint64_t> ids;
    calls.forEachWithId([&](std::uint64_t id, Delayed& d) {
      if (pick(d)) ids.push_back(id);
    });
    // Moved out first: destroying a call's captures must not find the table half updated.
    std::vector<std::function<void()>> fns;
    for (std::uint64_t id : ids) {
      fns.push_back(std::move(calls.find(id)->fn));
      calls.erase(id);
    }
  }
};

SequenceRunner::SequenceRunner(const GameClock& clock) : impl_(std::make_unique<Impl>(clock)) {}

SequenceRunner::~SequenceRunner() {
  clear();
}

void SequenceRunner::start(Sequence seq, OwnerId owner, std::string name) {
  const Sequence::Handle h = seq.release();
  if (!h) return;
  Impl& m = *impl_;
  const std::uint64_t id = m.running.insert(Impl::Running{h, owner, std::move(name), ++m.startCount});
  h.promise().runner = this;
  h.promise().id = id;
  m.resume(id);
}

void SequenceRunner::stop(OwnerId owner, std::string_view name) {
  if (name.empty()) return;
  impl_->end([&](const Impl::Running& r) { return r.owner == owner && r.name == name; });
}

void SequenceRunner::callLater(OwnerId owner, double seconds, std::function<void()> fn, std::string label) {
  const std::uint64_t id =
      impl_->calls.insert(Impl::Delayed{owner, std::move(fn), std::move(label), seconds});
  const std::int64_t due = impl_->schedule(seconds, id, true);
  impl_->calls.find(id)->due = due;
}

void SequenceRunner::suspend(Sequence::Handle h, double seconds) {
  Impl::Running* r = impl_->running.find(h.promise().id);
  // A stopped sequence is destroyed once it returns; one already waiting cannot be waiting twice.
  if (r == nullptr || r->stopped || r->waiting) return;
  r->waiting = true;
  r->waitSeconds = seconds;
  r->due = impl_->schedule(seconds, h.promise().id, false);
}

void SequenceRunner::tick() {
  Impl& m = *impl_;
  const std::int64_t now = m.clock.frame;
  // Whatever is scheduled from here on is due at now + 1 or later, so it lands in a list this loop does
  // not reach.
  while (!m.queue.empty() && m.queue.begin()->first <= now) {
    std::vector<Wake> list = std::move(m.queue.begin()->second);
    m.queue.erase(m.queue.begin());
    for (const Wake& w : list) {
      if (w.call) {
        Impl::Delayed* d = m.calls.find(w.id);
        if (d == nullptr) continue;
        // Taken out before running: the call may clear its own owner or schedule more calls.
        std::function<void()> fn = std::move(d->fn);
        m.calls.erase(w.id);
        fn();
      } else {
        // Only a suspended sequence is waiting: not one executing right now, nor one stopped meanwhile.
        Impl::Running* r = m.running.find(w.id);
        if (r == nullptr || !r->waiting) continue;
        r->waiting = false;
        m.resume(w.id);
      }
    }
    m.recycle(std::move(list));
  }
}

void SequenceRunner::clearOwner(OwnerId owner) {
  impl_->dropCalls([&](const Impl::Delayed& d) { return d.owner == owner; });
  impl_->end([&](const Impl::Running& r) { return r.owner == owner; });
}

void SequenceRunner::clear() {
  Impl& m = *impl_;
  m.dropCalls([](const Impl::Delayed&) { return true; });
  m.end([](const Impl::Running&) { return true; });
  // What is left is executing (and marked), which has no wake-up queued: every entry is stale now.
  bool allMarked = true;
  std::as_const(m.running).forEach([&](const Impl::Running& r) { allMarked = allMarked && r.stopped; });
  if (allMarked && m.calls.size() == 0) m.queue.clear();
}

std::size_t SequenceRunner::runningCount() const {
  std::size_t n = 0;
  std::as_const(impl_->running).forEach([&](const Impl::Running& r) { n += r.stopped ? 0 : 1; });
  return n;
}

std::size_t SequenceRunner::pendingCalls() const {
  return impl_->calls.size();
}

std::vector<std::pair<OwnerId, std::string>> SequenceRunner::runningNames() const {
  std::vector<const Impl::Running*> named;
  std::as_const(impl_->running).forEach([&](const Impl::Running& r) {
    if (!r.stopped && !r.name.empty()) named.push_back(&r);
  });
  std::sort(named.begin(), named.end(), [](const auto* a, const auto* b) { return a->started < b->started; });
  std::vector<std::pair<OwnerId, std::string>> out;
  out.reserve(named.size());
  for (const Impl::Running* r : named) out.emplace_back(r->owner, r->name);
  return out;
}

std::vector<SequenceRunner::Pending> SequenceRunner::pending() const {
  const Impl& m = *impl_;
  const auto left = [&m](std::int64_t due) {
    return static_cast<double>(std::max<std::int64_t>(0, due - m.clock.frame)) / m.clock.fps;
  };
  std::vector<const Impl::Running*> waiting;
  m.running.forEach([&](const Impl::Running& r) {
    if (r.waiting && !r.stopped) waiting.push_back(&r);
  });
  std::sort(waiting.begin(), waiting.end(),
            [](const auto* a, const auto* b) { return a->started < b->started; });
  std::vector<const Impl::Delayed*> calls;
  m.calls.forEach([&](const Impl::Delayed& d) { calls.push_back(&d); });
  std::stable_sort(calls.begin(), calls.end(), [](const auto* a, const auto* b) { return a->due < b->due; });
  std::vector<Pending> out;
  for (const Impl::Running* r : waiting)
    out.push_back({r->owner, r->name, false, r->waitSeconds, left(r->due)});
  for (const Impl::Delayed* d : calls) out.push_back({d->owner, d->label, true, d->seconds, left(d->due)});
  return out;
}

}  // namespace loaf
