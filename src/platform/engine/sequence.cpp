// The sequence runner: one queue of timed wake-ups shared by waiting sequences and delayed calls.
//
// Every wake-up is a heap entry keyed by (due frame, serial); the serial grows with each scheduling, so
// two things due on the same frame run in the order they were scheduled. Entries are never removed from
// the heap when their sequence or call goes away: a popped entry whose target is gone (or whose serial no
// longer matches the sequence's current wait) is simply skipped.
//
// A coroutine frame that is executing right now (a sequence being resumed, possibly several nested when
// one sequence starts another) is never destroyed under its own feet: stop() and clearOwner() mark it
// and the runner destroys it once control comes back from resume().
#include "platform/engine/sequence.hpp"

#include <algorithm>
#include <exception>
#include <unordered_map>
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

struct Wake {
  std::int64_t due;
  std::uint64_t serial;
  std::uint64_t id;
  bool call;
};

// std::push_heap keeps the largest on top; this ordering puts the earliest (due, serial) there.
struct LaterFirst {
  bool operator()(const Wake& a, const Wake& b) const {
    return a.due != b.due ? a.due > b.due : a.serial > b.serial;
  }
};

}  // namespace

struct SequenceRunner::Impl {
  struct Running {
    Sequence::Handle h;
    OwnerId owner;
    std::string name;
    std::uint64_t waitSerial = 0;  // serial of the wake-up this sequence is waiting for
    bool executing = false;        // inside resume() right now
    bool stopped = false;          // ended while executing; destroyed when control returns
  };
  struct Delayed {
    OwnerId owner;
    std::function<void()> fn;
  };

  explicit Impl(const GameClock& c) : clock(c) {}

  const GameClock& clock;
  std::unordered_map<std::uint64_t, Running> running;
  std::unordered_map<std::uint64_t, Delayed> calls;
  std::vector<Wake> heap;
  std::uint64_t nextId = 1;
  std::uint64_t nextSerial = 1;

  void push(std::int64_t due, std::uint64_t serial, std::uint64_t id, bool call) {
    heap.push_back(Wake{due, serial, id, call});
    std::push_heap(heap.begin(), heap.end(), LaterFirst{});
  }

  // Resumes `r` (live and not executing) and afterwards destroys it when it finished or was stopped
  // meanwhile. The reference stays good throughout: the table's nodes do not move when others are added,
  // and an executing entry is only ever marked, never erased.
  void resume(std::uint64_t id, Running& r) {
    r.executing = true;
    const Sequence::Handle h = r.h;
    h.resume();
    r.executing = false;
    if (h.done() || r.stopped) {
      running.erase(id);
      h.destroy();
    }
  }

  // Ends the sequences selected by `pick`: executing ones are marked, the others destroyed. Frames are
  // destroyed only after the table is updated, because a local's destructor may call back into the runner.
  template <class Pick>
  void end(Pick pick) {
    std::vector<Sequence::Handle> doomed;
    for (auto it = running.begin(); it != running.end();) {
      Running& r = it->second;
      if (r.stopped || !pick(r)) {
        ++it;
      } else if (r.executing) {
        r.stopped = true;
        ++it;
      } else {
        doomed.push_back(r.h);
        it = running.erase(it);
      }
    }
    for (Sequence::Handle h : doomed) h.destroy();
  }
};

SequenceRunner::SequenceRunner(const GameClock& clock) : impl_(std::make_unique<Impl>(clock)) {}

SequenceRunner::~SequenceRunner() {
  clear();
}

void SequenceRunner::start(Sequence seq, OwnerId owner, std::string name) {
  const Sequence::Handle h = seq.release();
  if (!h) return;
  const std::uint64_t id = impl_->nextId++;
  h.promise().runner = this;
  h.promise().id = id;
  auto added = impl_->running.emplace(id, Impl::Running{h, owner, std::move(name)});
  impl_->resume(id, added.first->second);
}

void SequenceRunner::stop(OwnerId owner, std::string_view name) {
  if (name.empty()) return;
  impl_->end([&](const Impl::Running& r) { return r.owner == owner && r.name == name; });
}

void SequenceRunner::callLater(OwnerId owner, double seconds, std::function<void()> fn) {
  const std::uint64_t id = impl_->nextId++;
  impl_->calls.emplace(id, Impl::Delayed{owner, std::move(fn)});
  impl_->push(impl_->clock.frame + impl_->clock.framesFor(seconds), impl_->nextSerial++, id, true);
}

void SequenceRunner::suspend(Sequence::Handle h, double seconds) {
  auto it = impl_->running.find(h.promise().id);
  if (it == impl_->running.end() || it->second.stopped) return;  // it is destroyed once it returns
  const std::uint64_t serial = impl_->nextSerial++;
  it->second.waitSerial = serial;
  impl_->push(impl_->clock.frame + impl_->clock.framesFor(seconds), serial, it->first, false);
}

void SequenceRunner::tick() {
  Impl& m = *impl_;
  const std::int64_t now = m.clock.frame;
  // Whatever is scheduled from here on is due at now + 1 or later, so this loop cannot pick it up.
  while (!m.heap.empty() && m.heap.front().due <= now) {
    std::pop_heap(m.heap.begin(), m.heap.end(), LaterFirst{});
    const Wake w = m.heap.back();
    m.heap.pop_back();
    if (w.call) {
      auto it = m.calls.find(w.id);
      if (it == m.calls.end()) continue;
      // Take the call out before running it: it may clear its own owner or schedule more calls.
      std::function<void()> fn = std::move(it->second.fn);
      m.calls.erase(it);
      fn();
    } else {
      auto it = m.running.find(w.id);
      if (it == m.running.end() || it->second.stopped || it->second.waitSerial != w.serial) continue;
      m.resume(w.id, it->second);
    }
  }
}

void SequenceRunner::clearOwner(OwnerId owner) {
  Impl& m = *impl_;
  std::erase_if(m.calls, [&](const auto& kv) { return kv.second.owner == owner; });
  m.end([&](const Impl::Running& r) { return r.owner == owner; });
}

void SequenceRunner::clear() {
  Impl& m = *impl_;
  // Moved out first: destroying a call's captures must not find the table half cleared.
  auto calls = std::move(m.calls);
  m.calls.clear();
  calls.clear();
  m.end([](const Impl::Running&) { return true; });
  // What is left is executing (and marked), which has no wake-up queued: every entry is stale now.
  const bool allMarked =
      std::all_of(m.running.begin(), m.running.end(), [](const auto& kv) { return kv.second.stopped; });
  if (allMarked && m.calls.empty()) m.heap.clear();
}

std::size_t SequenceRunner::runningCount() const {
  return static_cast<std::size_t>(std::count_if(impl_->running.begin(), impl_->running.end(),
                                                [](const auto& kv) { return !kv.second.stopped; }));
}

std::size_t SequenceRunner::pendingCalls() const {
  return impl_->calls.size();
}

std::vector<std::pair<OwnerId, std::string>> SequenceRunner::runningNames() const {
  std::vector<std::pair<std::uint64_t, const Impl::Running*>> named;
  for (const auto& [id, r] : impl_->running)
    if (!r.stopped && !r.name.empty()) named.emplace_back(id, &r);
  std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<OwnerId, std::string>> out;
  out.reserve(named.size());
  for (const auto& [id, r] : named) out.emplace_back(r->owner, r->name);
  return out;
}

}  // namespace loaf
