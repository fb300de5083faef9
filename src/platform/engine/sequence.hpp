// Sequences: a controller's scripted routines written as C++20 coroutines.
//
//   Sequence placeStack1() {
//     tweenMove("stack1", {.x = 3.53, .time = 0.5});
//     co_await wait(0.6);
//     setParent("stack1", "truck");
//   }
//
// Starting a sequence runs its first segment at once, inside the call. Each `co_await wait(n)`
// suspends it until the first frame at which n seconds of game time have passed. Sequences belong to
// an owner (a controller or behaviour) and die with it.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/clock.hpp"

namespace loaf {

class SequenceRunner;
using OwnerId = std::uint64_t;

class [[nodiscard]] Sequence {
 public:
  struct promise_type {
    SequenceRunner* runner = nullptr;
    std::uint64_t id = 0;

    Sequence get_return_object() {
      return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : h_(h) {}
  Sequence(Sequence&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
  Sequence& operator=(Sequence&& o) noexcept;
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence();  // destroys a routine that was never started

  Handle release() {
    Handle h = h_;
    h_ = nullptr;
    return h;
  }

 private:
  Handle h_ = nullptr;
};

// `co_await wait(seconds)` inside a Sequence.
struct Wait {
  double seconds = 0.0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const;
  void await_resume() const noexcept {}
};
inline Wait wait(double seconds) {
  return Wait{seconds};
}

class SequenceRunner {
 public:
  explicit SequenceRunner(const GameClock& clock);
  ~SequenceRunner();
  SequenceRunner(const SequenceRunner&) = delete;
  SequenceRunner& operator=(const SequenceRunner&) = delete;

  // Starts `seq` for `owner` and runs its first segment before returning. A non-empty name files the
  // running sequence under that name so stop() can end it.
  void start(Sequence seq, OwnerId owner, std::string name = {});
  // Ends every running sequence of `owner` filed under `name`; nothing when none runs. Safe to call
  // from inside the sequence being stopped.
  void stop(OwnerId owner, std::string_view name);
  // Runs `fn` once after `seconds` of game time (at least one frame later). `label` names it in
  // pending() (the step it calls).
  void callLater(OwnerId owner, double seconds, std::function<void()> fn, std::string label = {});

  // Resumes every sequence and runs every delayed call due at the clock's current frame, in order of
  // due frame, then of scheduling.
  void tick();

  void clearOwner(OwnerId owner);  // destroys the owner's sequences and delayed calls
  void clear();

  std::size_t runningCount() const;  // live sequences (waiting or running)
  std::size_t pendingCalls() const;
  // Names of the running filed sequences with their owners, for the developer overlay.
  std::vector<std::pair<OwnerId, std::string>> runningNames() const;

  // What is waiting for time to pass: the sequences suspended in a wait (in the order they started), then
  // the delayed calls (in the order they are due).
  struct Pending {
    OwnerId owner = 0;
    std::string name;  // the sequence's filed name or the call's label; empty when it has none
    bool call = false;
    double seconds = 0.0;  // the wait or delay asked for
    double left = 0.0;     // game seconds until it is due
  };
  std::vector<Pending> pending() const;

  // Used by Wait.
  void suspend(Sequence::Handle h, double seconds);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace loaf
