/*
 * Checks how coroutines and delayed calls run against a frame counter: when a wait comes due, in
 * what order the work of one tick runs, and what stopping, clearing or destroying the runner tears
 * down. Many tests start routines of a Controller on its runner, then move the clock by hand and
 * tick. The routines log a name with the frame it ran on, and a Tracker among their locals counts
 * destroyed coroutine frames, so a test compares exact logs and counts. The clock must be moved
 * before tick, because the runner takes the present frame from it. The last tests handle a
 * Sequence with no runner at all.
 */
#include "platform/engine/sequence.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace loaf {
namespace {

// Counts its own destruction, to see that a coroutine's locals are torn down.
struct Tracker {
  // The count lives outside the coroutine, so it can still be read after the coroutine's frame is
  // gone.
  int* destroyed;
  explicit Tracker(int* d) : destroyed(d) {}
  // A copy would be destroyed too and count the same coroutine twice.
  Tracker(const Tracker&) = delete;
  Tracker& operator=(const Tracker&) = delete;
  ~Tracker() { ++*destroyed; }
};

// A tiny scene controller with a few scripted routines, driven by a clock advanced by hand.
struct Controller {
  // The clock is declared before the runner because the runner is built on it and follows its
  // later changes.
  GameClock clock;
  SequenceRunner runner{clock};
  std::vector<std::string> log;
  int destroyed = 0;
  static constexpr OwnerId kOwner = 1;
  static constexpr OwnerId kOther = 2;

  // Ticks once on each frame, so nothing is skipped. Tests of a hitch set clock.frame themselves
  // and tick once.
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      ++clock.frame;
      runner.tick();
    }
  }
  void note(const std::string& what) { log.push_back(what + "@" + std::to_string(clock.frame)); }

  // The tag is taken by value so that it is kept in the coroutine's frame; a reference could
  // dangle after the first wait. The second wait counts from the frame the first one ended on: 0.5
  // then 1.0 from frame 0 gives .b at 30 and .c at 90.
  Sequence twoSteps(std::string tag, double first, double second) {
    note(tag + ".a");
    co_await wait(first);
    note(tag + ".b");
    co_await wait(second);
    note(tag + ".c");
  }

  // The loop has no end, so the Tracker counts only when the runner destroys the suspended
  // coroutine.
  Sequence guarded(std::string tag, double every) {
    Tracker t(&destroyed);
    for (;;) {
      note(tag);
      co_await wait(every);
    }
  }

  Sequence stopsItself() {
    Tracker t(&destroyed);
    note("self.a");
    // The coroutine is running here, so its frame cannot be destroyed on the spot. It goes when
    // control returns to the runner at the next wait, and "self.c" is never logged.
    runner.stop(kOwner, "self");
    note("self.b");  // the rest of the segment still runs
    co_await wait(0.1);
    note("self.c");
  }

  Sequence child() {
    note("child.a");
    // The parent is still inside its call to start when this runs, so it is stopped in the middle
    // of its own segment.
    runner.stop(kOwner, "parent");
    co_await wait(0.1);
    note("child.b");
  }

  Sequence parent() {
    Tracker t(&destroyed);
    note("parent.a");
    runner.start(child(), kOwner, "child");
    note("parent.b");
    co_await wait(0.05);
    note("parent.c");
  }

  Sequence restarting() {
    note("loop");
    co_await wait(0.1);
    // The new run logs and suspends inside this call, before the old one returns. Its wait is what
    // keeps this from recursing without end.
    runner.start(restarting(), kOwner, "loop");
  }

  Sequence clearsOwnOwner() {
    Tracker t(&destroyed);
    note("clearer.a");
    co_await wait(0.1);
    // This covers the running coroutine as well, which still finishes its segment, so "clearer.b"
    // is logged and "clearer.c" is not.
    runner.clearOwner(kOwner);
    note("clearer.b");
    co_await wait(0.1);
    note("clearer.c");
  }
};

// The waits are held by value because callers pass temporaries. The clock and the frames vector
// are used after each wait, so they must outlive the coroutine.
Sequence recordWaits(const GameClock& clock, std::vector<double> waits, std::vector<std::int64_t>* frames) {
  for (double w : waits) {
    co_await wait(w);
    frames->push_back(clock.frame);
  }
}

TEST(Sequence, FirstSegmentRunsInsideStart) {
  Controller c;
  c.runner.start(c.twoSteps("s", 0.1, 0.1), Controller::kOwner);
  c.note("after start");
  EXPECT_EQ(c.log, (std::vector<std::string>{"s.a@0", "after start@0"}));
  EXPECT_EQ(c.runner.runningCount(), 1u);
}

struct WaitCase {
  int fps;
  std::int64_t startFrame;
  std::vector<double> waits;
  std::vector<std::int64_t> resumedAt;  // clock frames
};

class WaitFrames : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitFrames, ResumeOnTheFirstFrameTheTimeIsReached) {
  const WaitCase& wc = GetParam();
  GameClock clock{wc.fps, wc.startFrame};
  SequenceRunner runner(clock);
  std::vector<std::int64_t> frames;
  runner.start(recordWaits(clock, wc.waits, &frames), 7);
  // The cap turns a wait that never comes due into a failed test instead of an endless loop.
  for (int i = 0; i < 2000 && runner.runningCount() > 0; ++i) {
    ++clock.frame;
    runner.tick();
  }
  EXPECT_EQ(frames, wc.resumedAt);
  EXPECT_EQ(runner.runningCount(), 0u);
}

// A wait lasts its seconds times fps, rounded up to a whole frame and never less than one: 0.1 at
// 24 fps is 2.4, so frame 3, while 0, -1 and 0.001 all give frame 1. Exact products must not slip
// a frame: 0.7 at 60 is 42. Later waits count from the last resume, so 0.2 then 0.3 ends on 12 and
// 30.
INSTANTIATE_TEST_SUITE_P(Sequence, WaitFrames,
                         ::testing::Values(WaitCase{60, 0, {4.5}, {270}}, WaitCase{60, 0, {0.7}, {42}},
                                           WaitCase{60, 0, {0.0}, {1}}, WaitCase{60, 0, {-1.0}, {1}},
                                           WaitCase{30, 0, {1.0 / 3.0}, {10}},
                                           WaitCase{60, 0, {0.2, 0.3}, {12, 30}},
                                           WaitCase{60, 500, {0.7, 0.0, 1.0 / 60.0}, {542, 543, 544}},
                                           WaitCase{60, 0, {0.001}, {1}}, WaitCase{24, 0, {0.1}, {3}}));

TEST(Sequence, LongRunOfShortWaitsDoesNotDrift) {
  GameClock clock;
  SequenceRunner runner(clock);
  std::vector<std::int64_t> frames;
  runner.start(recordWaits(clock, std::vector<double>(10000, 1.0 / 60.0), &frames), 1);
  while (runner.runningCount() > 0 && clock.frame < 20000) {
    ++clock.frame;
    runner.tick();
  }
  // This has to stop the test on failure, since back() on an empty vector is undefined.
  ASSERT_EQ(frames.size(), 10000u);
  EXPECT_EQ(frames.back(), 10000);
  for (std::size_t i = 0; i < frames.size(); ++i) ASSERT_EQ(frames[i], static_cast<std::int64_t>(i) + 1);
}

TEST(Sequence, SameFrameRunsInSchedulingOrder) {
  Controller c;
  c.runner.start(c.twoSteps("A", 0.5, 1.0), Controller::kOwner);
  c.runner.callLater(Controller::kOwner, 0.5, [&] { c.note("call"); });
  c.runner.start(c.twoSteps("B", 0.5, 1.0), Controller::kOther);
  // Half a second is 30 frames, so after 29 only the two first segments have logged. On the next
  // tick all three items are due together and run in the order they were scheduled, whoever owns
  // them.
  c.step(29);
  EXPECT_EQ(c.log.size(), 2u);
  c.step();
  EXPECT_EQ(c.log, (std::vector<std::string>{"A.a@0", "B.a@0", "A.b@30", "call@30", "B.b@30"}));
}

TEST(Sequence, SkippedFramesResumeInDueOrderNotSchedulingOrder) {
  Controller c;
  // The three items are due on frames 10, 5 and 1, scheduled in the opposite order, so the log
  // shows which order the runner follows.
  c.runner.callLater(Controller::kOwner, 10.0 / 60, [&] { c.note("late"); });
  c.runner.start(c.twoSteps("s", 5.0 / 60, 1.0 / 60), Controller::kOwner);
  c.runner.callLater(Controller::kOwner, 1.0 / 60, [&] { c.note("early"); });
  c.clock.frame = 20;  // the game hitched: one tick covers twenty frames
  c.runner.tick();
  // The sequence's second wait was scheduled during this tick, so it waits for a later one.
  EXPECT_EQ(c.log, (std::vector<std::string>{"s.a@0", "early@20", "s.b@20", "late@20"}));
  c.step();
  EXPECT_EQ(c.log.back(), "s.c@21");
}

TEST(Sequence, WorkScheduledDuringTickWaitsForALaterTick) {
  Controller c;
  int calls = 0;
  // The function refers to itself by reference, so it must outlive the calls that run it.
  std::function<void()> again = [&] {
    ++calls;
    c.runner.callLater(Controller::kOwner, 0.0, again);
  };
  c.runner.callLater(Controller::kOwner, 0.0, again);
  c.runner.start(c.guarded("loop", 0.0), Controller::kOwner);
  // Fifty frames pass in one tick, yet each item runs once: the work it schedules anew waits for
  // the next tick, even with a zero delay.
  c.clock.frame = 50;
  c.runner.tick();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(c.log, (std::vector<std::string>{"loop@0", "loop@50"}));
  c.step(3);
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(c.log.size(), 5u);
}

TEST(Sequence, StopEndsEverySequenceOfThatOwnerAndName) {
  Controller c;
  c.runner.start(c.guarded("walk1", 0.1), Controller::kOwner, "walk");
  c.runner.start(c.guarded("walk2", 0.1), Controller::kOwner, "walk");
  c.runner.start(c.guarded("plain", 0.1), Controller::kOwner);
  c.runner.start(c.guarded("hop", 0.1), Controller::kOwner, "hop");
  c.runner.start(c.guarded("theirs", 0.1), Controller::kOther, "walk");
  // Unnamed sequences are left out, so "plain" is missing here although runningCount includes it.
  EXPECT_EQ(c.runner.runningNames(),
            (std::vector<std::pair<OwnerId, std::string>>{{Controller::kOwner, "walk"},
                                                          {Controller::kOwner, "walk"},
                                                          {Controller::kOwner, "hop"},
                                                          {Controller::kOther, "walk"}}));

  c.runner.stop(Controller::kOwner, "walk");
  EXPECT_EQ(c.destroyed, 2);  // their locals are gone at once
  EXPECT_EQ(c.runner.runningCount(), 3u);
  c.runner.stop(Controller::kOwner, "");        // unnamed sequences cannot be stopped
  c.runner.stop(Controller::kOwner, "nobody");  // nothing runs under that name
  c.runner.stop(Controller::kOwner, "walk");    // already stopped
  EXPECT_EQ(c.runner.runningCount(), 3u);

  c.log.clear();
  c.step(6);
  EXPECT_EQ(c.log, (std::vector<std::string>{"plain@6", "hop@6", "theirs@6"}));
  EXPECT_EQ(c.runner.runningNames(), (std::vector<std::pair<OwnerId, std::string>>{
                                         {Controller::kOwner, "hop"}, {Controller::kOther, "walk"}}));
}

TEST(Sequence, StopFromInsideTheSequenceItself) {
  Controller c;
  c.runner.start(c.stopsItself(), Controller::kOwner, "self");
  EXPECT_EQ(c.log, (std::vector<std::string>{"self.a@0", "self.b@0"}));
  EXPECT_EQ(c.destroyed, 1);  // destroyed once control came back to the runner
  EXPECT_EQ(c.runner.runningCount(), 0u);
  c.step(30);
  EXPECT_EQ(c.log.size(), 2u);
}

TEST(Sequence, StopFromASequenceStartedSynchronously) {
  Controller c;
  c.runner.start(c.parent(), Controller::kOwner, "parent");
  // The parent's segment finishes, then its frame goes; the child it started carries on.
  EXPECT_EQ(c.log, (std::vector<std::string>{"parent.a@0", "child.a@0", "parent.b@0"}));
  EXPECT_EQ(c.destroyed, 1);
  EXPECT_EQ(c.runner.runningNames(),
            (std::vector<std::pair<OwnerId, std::string>>{{Controller::kOwner, "child"}}));
  // The parent would have resumed on frame 3 (0.05 s), but only the child's wait of six frames is
  // left to log anything.
  c.step(10);
  EXPECT_EQ(c.log.back(), "child.b@6");
  EXPECT_EQ(c.log.size(), 4u);
}

TEST(Sequence, ClearOwnerDestroysFramesAndCalls) {
  Controller c;
  c.runner.start(c.guarded("mine", 0.1), Controller::kOwner, "mine");
  c.runner.start(c.twoSteps("mine2", 0.1, 0.1), Controller::kOwner);
  c.runner.start(c.guarded("theirs", 0.1), Controller::kOther);
  c.runner.callLater(Controller::kOwner, 0.05, [&] { c.note("my call"); });
  c.runner.callLater(Controller::kOther, 0.05, [&] { c.note("their call"); });
  auto captured = std::make_shared<int>(0);
  c.runner.callLater(Controller::kOwner, 1.0, [captured] {});
  EXPECT_EQ(c.runner.pendingCalls(), 3u);

  c.runner.clearOwner(Controller::kOwner);
  // Two sequences went, but only guarded has a Tracker; the running count below accounts for the
  // other.
  EXPECT_EQ(c.destroyed, 1);
  EXPECT_EQ(captured.use_count(), 1);  // the call's captures are released at once
  EXPECT_EQ(c.runner.runningCount(), 1u);
  EXPECT_EQ(c.runner.pendingCalls(), 1u);
  EXPECT_TRUE(c.runner.runningNames().empty());

  c.log.clear();
  c.step(12);
  EXPECT_EQ(c.log, (std::vector<std::string>{"their call@3", "theirs@6", "theirs@12"}));
}

TEST(Sequence, DelayedCallClearsItsOwnerAndStartsAgain) {
  // What a scene reload looks like: the call tears its owner down, then starts the owner's routines anew.
  Controller c;
  c.runner.start(c.guarded("old", 0.1), Controller::kOwner, "idle");
  c.runner.callLater(Controller::kOwner, 0.2, [&] { c.note("other call"); });
  c.runner.callLater(Controller::kOwner, 0.1, [&] {
    // This clears the owner of the very call that is running. Its closure must stay alive until it
    // returns, since the next lines still use its capture.
    c.runner.clearOwner(Controller::kOwner);
    c.runner.start(c.guarded("new", 0.1), Controller::kOwner, "idle");
    c.runner.callLater(Controller::kOwner, 0.0, [&] { c.note("fresh call"); });
  });
  c.log.clear();
  // The new routine starts inside the tick of frame 6, but the zero-delay call made there waits
  // for frame 7. "other call", due on frame 12, is dropped by the clear.
  c.step(6);  // "old" was scheduled before the call, so it still runs at frame 6
  EXPECT_EQ(c.log, (std::vector<std::string>{"old@6", "new@6"}));
  EXPECT_EQ(c.destroyed, 1);
  EXPECT_EQ(c.runner.runningCount(), 1u);
  EXPECT_EQ(c.runner.pendingCalls(), 1u);
  c.step(12);
  EXPECT_EQ(c.log, (std::vector<std::string>{"old@6", "new@6", "fresh call@7", "new@12", "new@18"}));
}

TEST(Sequence, SequenceClearsItsOwnOwner) {
  Controller c;
  c.runner.start(c.clearsOwnOwner(), Controller::kOwner);
  c.runner.start(c.guarded("sibling", 0.1), Controller::kOwner);
  c.runner.callLater(Controller::kOwner, 0.5, [&] { c.note("call"); });
  // Both sequences are due on frame 6. The clearer was started first, so the sibling is destroyed
  // before its turn and never logs "sibling@6".
  c.step(6);
  // The sibling went at once; the clearing sequence kept its segment and went when it returned.
  EXPECT_EQ(c.destroyed, 2);
  EXPECT_EQ(c.runner.runningCount(), 0u);
  EXPECT_EQ(c.runner.pendingCalls(), 0u);
  c.step(60);
  EXPECT_EQ(c.log, (std::vector<std::string>{"clearer.a@0", "sibling@0", "clearer.b@6"}));
}

TEST(Sequence, ClearFromInsideASequence) {
  Controller c;
  c.runner.start(c.guarded("other", 0.0), Controller::kOther);
  c.runner.callLater(Controller::kOther, 1.0, [&] { c.note("call"); });
  // A local struct is used because C++ does not allow a named function inside another; a static
  // member can still be a coroutine.
  struct Local {
    static Sequence clearing(Controller& c) {
      Tracker t(&c.destroyed);
      co_await wait(0.0);
      // Unlike clearOwner, this drops the work of every owner, so the other sequence and its call
      // go too.
      c.runner.clear();
      c.note("after clear");
      co_await wait(0.0);
      c.note("never");
    }
  };
  c.runner.start(Local::clearing(c), Controller::kOwner);
  c.step(100);
  EXPECT_EQ(c.log, (std::vector<std::string>{"other@0", "other@1", "after clear@1"}));
  EXPECT_EQ(c.destroyed, 2);
  EXPECT_EQ(c.runner.runningCount(), 0u);
  EXPECT_EQ(c.runner.pendingCalls(), 0u);
}

TEST(Sequence, CallLaterRunsOnceWhenDue) {
  Controller c;
  int half = 0;
  int next = 0;
  c.runner.callLater(Controller::kOwner, 0.5, [&] { ++half; });
  c.runner.callLater(Controller::kOwner, 0.0, [&] { ++next; });
  c.step();
  EXPECT_EQ(next, 1);
  // With the step before, this reaches frame 29, one short of the 30 that half a second takes.
  c.step(28);
  EXPECT_EQ(half, 0);
  c.step();
  EXPECT_EQ(half, 1);
  EXPECT_EQ(c.runner.pendingCalls(), 0u);
  c.step(100);
  EXPECT_EQ(half, 1);
  EXPECT_EQ(next, 1);
}

TEST(Sequence, SequenceRestartsItselfAsANewRun) {
  Controller c;
  c.runner.start(c.restarting(), Controller::kOwner, "loop");
  c.step(20);
  EXPECT_EQ(c.log, (std::vector<std::string>{"loop@0", "loop@6", "loop@12", "loop@18"}));
  // Four runs have started by now, but each old one ended when it returned, so only the newest is
  // counted.
  EXPECT_EQ(c.runner.runningCount(), 1u);
  EXPECT_EQ(c.runner.runningNames(),
            (std::vector<std::pair<OwnerId, std::string>>{{Controller::kOwner, "loop"}}));
  c.runner.stop(Controller::kOwner, "loop");
  c.step(20);
  EXPECT_EQ(c.log.size(), 4u);
  EXPECT_EQ(c.runner.runningCount(), 0u);
}

Sequence tracked(int* destroyed, double every) {
  Tracker t(destroyed);
  for (;;) co_await wait(every);
}

TEST(Sequence, DestroyingTheRunnerDestroysEverythingLeft) {
  GameClock clock;
  int destroyed = 0;
  auto captured = std::make_shared<int>(0);
  auto runner = std::make_unique<SequenceRunner>(clock);
  runner->start(tracked(&destroyed, 1.0), 1);
  runner->start(tracked(&destroyed, 0.0), 2, "busy");
  runner->callLater(1, 1.0, [captured] {});
  for (int i = 0; i < 3; ++i) {
    ++clock.frame;
    runner->tick();
  }
  EXPECT_EQ(destroyed, 0);
  // One count is the test's own pointer and the other is the copy held by the call still pending;
  // destroying the runner must release that copy.
  EXPECT_EQ(captured.use_count(), 2);
  runner.reset();
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(captured.use_count(), 1);
}

// The pointer is copied into the coroutine's frame, so its use count shows whether that frame is
// alive. Nothing is logged until the coroutine is first resumed.
Sequence holds(std::shared_ptr<int> p, std::vector<std::string>* log) {
  log->push_back("ran");
  co_await wait(0.1);
  log->push_back("resumed");
  (void)p;
}

TEST(Sequence, RoutineNeverStartedIsDestroyed) {
  auto p = std::make_shared<int>(0);
  std::vector<std::string> log;
  {
    Sequence s = holds(p, &log);
    EXPECT_EQ(p.use_count(), 2);  // the parameter lives in the coroutine's frame
    s = holds(p, &log);           // assigning over it destroys the first one
    // Had the first coroutine leaked, the count would be 3.
    EXPECT_EQ(p.use_count(), 2);
    // The move hands over the one frame without copying it, so the count stays the same and the
    // frame is destroyed once.
    Sequence moved = std::move(s);
    EXPECT_EQ(p.use_count(), 2);
  }
  EXPECT_EQ(p.use_count(), 1);
  EXPECT_TRUE(log.empty());
}

TEST(Sequence, AwaitWithoutARunnerJustStaysSuspended) {
  auto p = std::make_shared<int>(0);
  std::vector<std::string> log;
  {
    // After release the raw handle has no owner, so the test must resume it and see to its
    // destruction itself.
    Sequence::Handle h = holds(p, &log).release();
    h.resume();
    EXPECT_FALSE(h.done());
    Sequence owner(h);  // hand it back so it is destroyed
  }
  EXPECT_EQ(log, (std::vector<std::string>{"ran"}));
  EXPECT_EQ(p.use_count(), 1);
}

}  // namespace
}  // namespace loaf
