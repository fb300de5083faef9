/*
 * Plays a text script against the engine: run() reads a line, command() parses it and carries it
 * out, and whatever lets game time pass goes through step(), one frame a call. step() also ends
 * the run, at the game-time limit or when stopRequested says so. After that it plays no frames and
 * sets cut_, by which run() tells a command that was cut short from one that completed. Failures
 * come back as text in `why`, which run() prefixes with the script's label and line number.
 */
#include "platform/backends/headless/scenario.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "platform/engine/text.hpp"
#include "platform/services/pref_store.hpp"

namespace loaf {
namespace {

constexpr std::size_t kMaxLine = 4096;  // characters in one scenario line

// Takes what is left of the line without its leading blanks, so a file name or an awaited text may
// contain spaces. Trailing blanks stay part of it.
std::string rest(std::istringstream& in) {
  std::string s;
  std::getline(in, s);
  const auto b = s.find_first_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b);
}

bool readNumber(std::istringstream& in, double& v) {
  std::string tok;
  return in >> tok && parseDecimal(tok, v) && std::isfinite(v);
}

bool readInteger(std::istringstream& in, long long lo, long long hi, long long& v) {
  std::string tok;
  return in >> tok && parseInteger(tok, lo, hi, v);
}

// Swallows a word when there is one, so after a false the stream can't be used to read that word.
bool noMore(std::istringstream& in) {
  std::string extra;
  return !(in >> extra);
}

// Reads a duration in game seconds for `cmd` and turns it into frames; false with `why` when it is not
// a number of seconds from 0 up, or is more frames than the clock counts.
bool readSeconds(std::istringstream& in, const std::string& cmd, const std::string& usage, int fps, double& s,
                 std::int64_t& frames, std::string& why) {
  std::string tok;
  if (!(in >> tok)) return why = "usage: " + usage, false;
  // Anything a C reader would take for a number but that is not a decimal one (hex, "inf", "nan") is
  // named as such; anything else is a slip of the command.
  char* end = nullptr;
  std::strtod(tok.c_str(), &end);
  // `end` has to reach the end of the token: "2s" stops at the s and gets the usage line, while
  // "1e999" is read whole, as infinity, and goes on to the next test.
  if (!end || end == tok.c_str() || *end != '\0') return why = "usage: " + usage, false;
  if (!parseDecimal(tok, s) || !std::isfinite(s))
    return why = cmd + ": " + quote(tok) + " is not a number of seconds", false;
  if (s < 0) return why = cmd + ": " + tok + " seconds is negative", false;
  // Frames are counted in 63 bits; well before that, a wait could never end anyway.
  const double most = 9.2e18 / fps;
  // Tested before llround, whose result is unspecified for a value that does not fit.
  if (s * fps >= 9.2e18) {
    return why = cmd + ": " + tok + " seconds is more frames than the game clock counts (at most " +
                 Trace::num(most) + " seconds at " + std::to_string(fps) + " frames a second)",
           false;
  }
  // Rounds to the nearest frame: at 60 frames a second 0.01 s is one frame, and 0.005 s is none.
  frames = std::llround(s * fps);
  return true;
}

}  // namespace

// Commands work in world coordinates and the engine takes screen pixels; the conversion is made
// anew for each event.
PointerEvent Scenario::at(PointerEvent::Kind kind, const Vec3& world) const {
  const Vec3 s = e_.worldToScreen(world);
  return PointerEvent{kind, s.x, s.y};
}

void Scenario::step(std::vector<PointerEvent> events) {
  if (stopped_) {
    // Whatever asked for this frame was cut short.
    cut_ = true;
    return;
  }
  e_.frame(events);
  stalls_.check();
  // A negative untilTime_ means no limit. The 1e-9 absorbs rounding in the clock: 1.9999999999
  // counts as having reached 2, where an exact test would play one frame more.
  if (untilTime_ >= 0.0 && e_.clock().now() >= untilTime_ - 1e-9) {
    stopped_ = true;
    timeUp_ = true;
  }
  // Leaves timeUp_ alone, so run() does not blame the time limit for a stop the caller asked for.
  if (stopRequested && stopRequested()) stopped_ = true;
}

void Scenario::stepFrames(std::int64_t frames) {
  for (std::int64_t i = 0; i < frames; ++i) {
    // Looked at before each frame, not after: a run that stops on the last frame asked for leaves
    // cut_ unset, and the command counts as complete.
    if (stopped_) {
      cut_ = true;
      return;
    }
    step();
  }
}

std::string Scenario::untilTimeText() const {
  return "--until-time " + Trace::num(untilTime_) + " s";
}

// The result may be an inactive object, so commands that need one on screen check
// activeInHierarchy themselves. `why` is written only when nothing is found.
SceneObject Scenario::named(const std::string& name, std::string& why) const {
  SceneObject h = e_.world().find(name);
  if (!h.valid()) h = e_.world().findAny(name);
  if (!h.valid()) why = "no object named " + quote(name) + " in scene " + std::to_string(e_.currentScene());
  return h;
}

// `h` must be valid. Position and rotation are world values, while the scale is the object's own,
// without its parents'.
std::string Scenario::dump(SceneObject h) const {
  const World& w = e_.world();
  const Object* o = w.get(h);
  const Vec3 p = w.worldPosition(h);
  const Vec3 r = w.worldRotation(h);
  // A sprite goes before a text when the object has both; with neither, the line shows the default
  // colour and order 0.
  const Color c = o->sprite ? o->sprite->color : (o->text ? o->text->color : Color{});
  const int order = o->sprite ? o->sprite->order : (o->text ? o->text->order : 0);
  std::string line = e_.trace().prefix() + "dump " + o->name;
  auto n = [](double v) { return Trace::num(v); };
  line += " pos " + n(p.x) + " " + n(p.y) + " " + n(p.z);
  line += " rot " + n(r.z);
  line += " scale " + n(o->localScale.x) + " " + n(o->localScale.y) + " " + n(o->localScale.z);
  line += " color " + n(c.r) + " " + n(c.g) + " " + n(c.b) + " " + n(c.a);
  line += " order " + std::to_string(order);
  line += std::string(" active ") + (w.activeInHierarchy(h) ? "on" : "off");
  line += std::string(" button ") + (o->button ? (o->button->enabled ? "on" : "off") : "none");
  return line;
}

// False means the line failed, with the reason in `why`; a blank line succeeds. Arguments and
// object names are checked before the first frame, so a malformed line plays none.
bool Scenario::command(const std::string& raw, std::string& why) {
  std::istringstream in(raw);
  std::string cmd;
  if (!(in >> cmd)) return true;
  const int fps = e_.clock().fps;
  if (cmd == "wait") {
    double s = 0;
    std::int64_t frames = 0;
    if (!readSeconds(in, cmd, "wait SECONDS", fps, s, frames, why)) return false;
    if (!noMore(in)) return why = "usage: wait SECONDS", false;
    stepFrames(frames);
    return true;
  }
  if (cmd == "tap") {
    std::string name;
    if (!(in >> name) || !noMore(in)) return why = "usage: tap NAME", false;
    const SceneObject h = named(name, why);
    if (!h.valid()) return false;
    if (!e_.world().activeInHierarchy(h))
      return why = "tap: \"" + name + "\" is inactive: it is not drawn and takes no taps", false;
    // Taken once, before the press, so the release goes to the same world point one frame later
    // even if the press moved the object.
    const Vec3 c = e_.world().bounds(h).centre();
    step({at(PointerEvent::Kind::down, c)});
    step({at(PointerEvent::Kind::up, c)});
    return true;
  }
  if (cmd == "drag") {
    std::string name, target;
    if (!(in >> name >> target)) return why = "usage: drag NAME TARGET [SECONDS]", false;
    double s = 0.5;
    std::int64_t frames = std::llround(s * fps);
    if (!noMore(in)) {
      // noMore() has swallowed the first word of the duration, so the line is read afresh, past
      // the command and both names.
      std::istringstream again(raw);
      std::string skip;
      again >> skip >> skip >> skip;
      if (!readSeconds(again, cmd, "drag NAME TARGET [SECONDS]", fps, s, frames, why)) return false;
      if (!noMore(again)) return why = "usage: drag NAME TARGET [SECONDS]", false;
    }
    const SceneObject h = named(name, why);
    if (!h.valid()) return false;
    if (!e_.world().activeInHierarchy(h))
      return why = "drag: \"" + name + "\" is inactive: it is not drawn and takes no presses", false;
    const SceneObject t = named(target, why);
    if (!t.valid()) return false;
    const Vec3 press = e_.world().bounds(h).centre();
    const Vec3 from = e_.world().worldPosition(h);
    const Vec3 to = e_.world().bounds(t).centre();
    // Kept through the drag so that the object's position, not the finger, ends at the target's
    // centre. An object at (1, 2) pressed at (1.5, 2) and bound for (5, 2) has its finger end at
    // (5.5, 2).
    const Vec3 grip = press - from;
    // At 0 seconds there would be no move at all, and the release would come where the press was.
    frames = std::max<std::int64_t>(1, frames);
    step({at(PointerEvent::Kind::down, press)});
    Vec3 last = press;
    for (std::int64_t i = 1; i <= frames; ++i) {
      const float f = static_cast<float>(i) / static_cast<float>(frames);
      last = Vec3(from.x + (to.x - from.x) * f + grip.x, from.y + (to.y - from.y) * f + grip.y, 0);
      step({at(PointerEvent::Kind::move, last)});
    }
    step({at(PointerEvent::Kind::up, last)});
    return true;
  }
  if (cmd == "press" || cmd == "move") {
    double x, y;
    if (!readNumber(in, x) || !readNumber(in, y) || !noMore(in)) return why = "usage: " + cmd + " X Y", false;
    const Vec3 p(static_cast<float>(x), static_cast<float>(y), 0);
    // The pointer stays down after a press, so press, move and release on separate lines make a
    // drag with waits between.
    if (cmd == "press") {
      step({at(PointerEvent::Kind::move, p), at(PointerEvent::Kind::down, p)});
    } else {
      step({at(PointerEvent::Kind::move, p)});
    }
    return true;
  }
  if (cmd == "release") {
    if (!noMore(in)) return why = "usage: release", false;
    // Already in screen pixels, so it does not go through at().
    const Vec3 s = e_.pointerScreen();
    step({PointerEvent{PointerEvent::Kind::up, s.x, s.y}});
    return true;
  }
  if (cmd == "until") {
    double s = 0;
    std::int64_t limit = 0;
    if (!readSeconds(in, cmd, "until SECONDS TEXT", fps, s, limit, why)) return false;
    const std::string text = rest(in);
    if (text.empty()) return why = "usage: until SECONDS TEXT", false;
    bool seen = false;
    // Added before the first frame of the wait; a line traced by an earlier command does not
    // count. It holds references to locals here, so it has to be removed before returning.
    const int id = e_.trace().addListener([&](const std::string& line) {
      if (line.find(text) != std::string::npos) seen = true;
    });
    for (std::int64_t i = 0; i < limit && !seen && !stopped_; ++i) step();
    e_.trace().removeListener(id);
    // The loop quits on stopped_ without another step(), so cut_ is set by hand. Returning true
    // leaves the message to run(), which names the awaited text.
    if (!seen && timeUp_) {
      cut_ = true;
      waitingFor_ = text;
      return true;
    }
    if (!seen && !stopped_)
      return why = quote(text) + " did not happen within " + Trace::num(s) + " s", false;
    return true;
  }
  if (cmd == "dump") {
    std::string name;
    if (!(in >> name) || !noMore(in)) return why = "usage: dump NAME", false;
    const SceneObject h = named(name, why);
    if (!h.valid()) return false;
    out_ << dump(h) << '\n';
    return true;
  }
  if (cmd == "screenshot") {
    const std::string file = rest(in);
    if (file.empty()) return why = "usage: screenshot FILE", false;
    if (!screenshot_) return why = "screenshots are not available in this build", false;
    std::string error;
    if (!screenshot_(file, error)) return why = file + ": " + error, false;
    return true;
  }
  if (cmd == "load") {
    long long n = 0;
    // These bounds fit an int, so the casts below keep the number. One that is not in the table
    // gets its own message.
    if (!readInteger(in, -1000000000, 1000000000, n) || !noMore(in)) return why = "usage: load N", false;
    const SceneTable& scenes = e_.registry().scenes;
    if (!scenes.contains(static_cast<int>(n)))
      return why = "no scene " + std::to_string(n) + " (scenes go from " + scenes.range() + ")", false;
    // No frame is played by this command; the lines after it do that.
    e_.stage().loadScene(static_cast<int>(n));
    return true;
  }
  if (cmd == "pref") {
    std::string key;
    long long v = 0;
    if (!(in >> key) ||
        !readInteger(in, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), v) ||
        !noMore(in)) {
      return why = "usage: pref KEY INTEGER", false;
    }
    e_.services().prefs->setInt(key, static_cast<int>(v));
    return true;
  }
  why = "unknown command " + quote(cmd);
  return false;
}

// Returns 0 when the script is done or the caller stopped it, 1 for a failed, cut-short or
// overlong line, and 2 when the script can't be read. `error` is set for 1 and 2.
int Scenario::run(std::istream& script, const std::string& label, std::string& error) {
  std::string line;
  int number = 0;
  // Reads the next line, a character at a time up to a limit, so that a stream without line ends (a
  // device, say) is refused instead of filling the memory. 0 at the end, 1 with a line; otherwise
  // -1 with `error` (a line too long) or -2 (the script could not be read).
  auto next = [&]() -> int {
    line.clear();
    // Read from the buffer directly: the stream's own read functions would catch an exception from
    // it and lose its text.
    std::streambuf* in = script.rdbuf();
    int c = 0;
    try {
      // The line may grow to 4097 characters, one past the limit, which is how the test below
      // knows it is too long; 4096 still pass. Comments count towards the length.
      while ((c = in->sbumpc()) != std::char_traits<char>::eof() && c != '\n' && line.size() <= kMaxLine)
        line.push_back(static_cast<char>(c));
    } catch (const std::exception& e) {
      error = label + ": cannot read the script (" + e.what() + ")";
      return -2;
    }
    // A last line without a line end still counts as a line.
    if (c == std::char_traits<char>::eof() && line.empty()) return 0;
    ++number;
    if (line.size() > kMaxLine) {
      error =
          label + ":" + std::to_string(number) + ": longer than " + std::to_string(kMaxLine) + " characters";
      return -1;
    }
    // A # cuts the line wherever it stands, also inside a name or text: "until 5 a#b" waits for
    // "a".
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return 1;
  };
  auto at = [&] { return label + ":" + std::to_string(number) + ": "; };
  int got = 0;
  while (!stopped_) {
    got = next();
    if (got == 0) return 0;
    if (got < 0) return -got;
    std::string why;
    cut_ = false;
    if (!command(line, why)) {
      error = at() + why;
      return 1;
    }
    // Shows this command's output before the next read, which may block on a pipe.
    out_.flush();
    // Both are needed: time up alone means the limit fell on the command's last frame, and a cut
    // alone means the caller stopped the run.
    if (timeUp_ && cut_) {
      error = at() + untilTimeText() +
              (waitingFor_.empty() ? " ended the run during this command"
                                   : " ended the run while waiting for " + quote(waitingFor_));
      return 1;
    }
  }
  if (!timeUp_) return 0;
  // Stopped by the clock between two commands: the script is done only if nothing is left of it.
  while ((got = next()) > 0) {
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    error = at() + untilTimeText() + " ended the run before this line";
    return 1;
  }
  // 0 at the end of the script, otherwise the reading failure as a status, as above.
  return -got;
}

}  // namespace loaf
