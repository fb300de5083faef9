/*
 * Turns scene JSON into a SceneDesc, or stops at the first problem with a SceneFileError that
 * carries the file's label, the place in the JSON and what is wrong. Text is parsed, checked for
 * nesting depth, and then read object by object, each component by its own function. Those
 * functions wrap their JSON in a Reader, which notes the keys asked for, and they finish with
 * done(), which refuses the rest; a new key must therefore be asked for before done(). Names that
 * refer to other objects, such as a parent, are stored as written and not looked up here.
 */
#include "platform/engine/scene_file.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <sstream>
#include <vector>

#include "platform/engine/file_read.hpp"

namespace loaf {
namespace {

using nlohmann::json;

// Far beyond any scene the game has; what lies beyond is a mistake or an attack, refused by name.
constexpr std::size_t kMaxFileBytes = 4 << 20;
constexpr int kMaxDepth = 32;           // arrays and objects inside one another
constexpr std::size_t kMaxText = 1000;  // characters in one text

// Reads one JSON object, remembering its path for messages and refusing keys nobody asked for.
class Reader {
 public:
  // Checking the type once here lets the other methods look up keys without asking again whether
  // this is an object.
  Reader(const json& j, std::string path, const std::string& file)
      : j_(j), path_(std::move(path)), file_(file) {
    if (!j_.is_object()) fail(path_, "expected an object");
  }

  [[noreturn]] void fail(const std::string& path, const std::string& problem) const {
    // The root's path is empty, so it is shown as "/".
    throw SceneFileError(file_, path.empty() ? "/" : path, problem);
  }
  std::string at(const std::string& key) const { return path_ + "/" + key; }
  // Asking marks the key as known even when it is absent or its value goes unused; done() relies
  // on this.
  bool has(const std::string& key) {
    seen_.insert(key);
    return j_.contains(key);
  }
  // The key must exist: at() would otherwise throw the JSON library's own exception instead of a
  // SceneFileError. Callers ask has() first.
  const json& raw(const std::string& key) {
    seen_.insert(key);
    return j_.at(key);
  }

  // The fallback stands in only for an absent key. A key present with "" returns "", so an "align"
  // of "" is refused by readText rather than centred.
  std::string str(const std::string& key, std::string fallback = {}) {
    if (!has(key)) return fallback;
    const json& v = j_.at(key);
    if (!v.is_string()) fail(at(key), "expected a string");
    return v.get<std::string>();
  }
  std::string requiredStr(const std::string& key) {
    if (!has(key)) fail(at(key), "missing");
    std::string s = str(key);
    if (s.empty()) fail(at(key), "must not be empty");
    return s;
  }
  bool boolean(const std::string& key, bool fallback) {
    if (!has(key)) return fallback;
    const json& v = j_.at(key);
    if (!v.is_boolean()) fail(at(key), "expected true or false");
    return v.get<bool>();
  }
  float number(const std::string& key, float fallback) {
    if (!has(key)) return fallback;
    return toNumber(j_.at(key), at(key));
  }
  // Both limits are allowed values. The fallback goes through the same check, so a default outside
  // lo to hi would fail every file that leaves the key out.
  float number(const std::string& key, float fallback, float lo, float hi) {
    const float v = number(key, fallback);
    if (v < lo || v > hi) fail(at(key), "must be between " + fmt(lo) + " and " + fmt(hi));
    return v;
  }
  int integer(const std::string& key, int fallback) {
    if (!has(key)) return fallback;
    const json& v = j_.at(key);
    // 3.0 is refused as well, since the parser keeps it as a floating-point number.
    if (!v.is_number_integer()) fail(at(key), "expected an integer");
    // Read into a wider type first, so that 3000000000 is seen to be above the int limit instead
    // of being cut short by the cast.
    const auto n = v.get<long long>();
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
      fail(at(key), "out of range");
    return static_cast<int>(n);
  }
  // Needs the key to be present, as raw() does. A bad element is reported by its own place, such
  // as /objects/0/position/1.
  std::vector<float> numbers(const std::string& key, std::size_t minCount, std::size_t maxCount) {
    const json& v = raw(key);
    if (!v.is_array() || v.size() < minCount || v.size() > maxCount) {
      fail(at(key), minCount == maxCount ? "expected an array of " + std::to_string(minCount) + " numbers"
                                         : "expected an array of " + std::to_string(minCount) + " to " +
                                               std::to_string(maxCount) + " numbers");
    }
    std::vector<float> out;
    for (std::size_t i = 0; i < v.size(); ++i)
      out.push_back(toNumber(v[i], at(key) + "/" + std::to_string(i)));
    return out;
  }
  // A pair such as [width, height]; with `positive`, both must be above 0.
  bool pair(const std::string& key, float& a, float& b, bool positive = false) {
    // When the key is absent a and b are left alone, so the caller's defaults stand; the result
    // tells whether the file gave a pair.
    if (!has(key)) return false;
    auto v = numbers(key, 2, 2);
    if (positive && (v[0] <= 0 || v[1] <= 0)) fail(at(key), "width and height must be above 0");
    a = v[0];
    b = v[1];
    return true;
  }
  // Here lo and hi are the defaults for an absent key, not limits as in number(). A single number
  // sets both ends, so 2 gives {2, 2}; an array must hold exactly two, in rising order or equal.
  std::pair<float, float> range(const std::string& key, float lo, float hi) {
    if (!has(key)) return {lo, hi};
    const json& v = j_.at(key);
    if (v.is_number()) {
      const float n = toNumber(v, at(key));
      return {n, n};
    }
    auto r = numbers(key, 2, 2);
    if (r[0] > r[1]) fail(at(key), "the first number must not be above the second");
    return {r[0], r[1]};
  }
  Color color(const std::string& key, Color fallback) {
    if (!has(key)) return fallback;
    return toColor(j_.at(key), at(key));
  }
  Color toColor(const json& v, const std::string& path) const {
    // The size is checked before the loop, which keeps the writes inside c[4]. With three parts
    // the alpha stays 1.
    if (!v.is_array() || v.size() < 3 || v.size() > 4)
      fail(path, "expected a colour [r, g, b] or [r, g, b, a]");
    float c[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < v.size(); ++i) {
      c[i] = toNumber(v[i], path + "/" + std::to_string(i));
      if (c[i] < 0.0f || c[i] > 1.0f) fail(path + "/" + std::to_string(i), "colour parts go from 0 to 1");
    }
    return Color{c[0], c[1], c[2], c[3]};
  }
  float toNumber(const json& v, const std::string& path) const {
    if (!v.is_number()) fail(path, "expected a number");
    const double d = v.get<double>();
    // Checked as a double, before the cast: a value up to 1e9 either way fits a float, while a
    // larger one could turn into infinity.
    if (!std::isfinite(d) || std::fabs(d) > 1e9) fail(path, "number out of range");
    return static_cast<float>(d);
  }

  // Every key must have been read by now.
  void done() const {
    // Call it after every has() and read, or a valid key is refused. This is what catches a
    // misspelt optional key, which would otherwise quietly leave its default in place.
    for (auto it = j_.begin(); it != j_.end(); ++it) {
      if (!seen_.count(it.key())) fail(at(it.key()), "unknown key");
    }
  }

  // A stream prints 0.01 where std::to_string would give 0.010000, which keeps the limits readable
  // in messages.
  static std::string fmt(float f) {
    std::ostringstream o;
    o << f;
    return o.str();
  }

 private:
  // The JSON and the file label are held by reference and must outlive the Reader; only the path
  // is its own copy.
  const json& j_;
  std::string path_;
  const std::string& file_;
  std::set<std::string> seen_;
};

// Returns the value unchanged so that it can wrap a read. An empty name passes, because a sprite
// may leave out its art; where a name is needed, the caller reads it with requiredStr first. Any
// ".." is refused, even inside a name such as a..b.png.
std::string checkArtName(Reader& r, const std::string& key, const std::string& value) {
  // Art and sound are named relative to their folders; never let a scene file reach outside them.
  if (value.find("..") != std::string::npos || value.find('\\') != std::string::npos ||
      (!value.empty() && value[0] == '/')) {
    r.fail(r.at(key), "must be a file name inside the assets folder");
  }
  return value;
}

SpriteDesc readSprite(const json& j, const std::string& path, const std::string& file) {
  Reader r(j, path, file);
  SpriteDesc s;
  s.art = checkArtName(r, "art", r.str("art"));
  if (r.has("frames")) {
    const json& f = r.raw("frames");
    if (!f.is_object()) r.fail(r.at("frames"), "expected an object of frame name to art file");
    // Frame names are free, so no Reader checks these keys. The JSON library keeps object keys
    // sorted, so the frames come out in name order, not in the order of the file.
    for (auto it = f.begin(); it != f.end(); ++it) {
      if (!it.value().is_string() || it.value().get<std::string>().empty()) {
        r.fail(r.at("frames") + "/" + it.key(), "expected an art file name");
      }
      s.frames.emplace_back(it.key(), checkArtName(r, "frames", it.value().get<std::string>()));
    }
  }
  s.frame = r.str("frame");
  if (s.art.empty() && s.frames.empty()) r.fail(path, "a sprite needs \"art\" or \"frames\"");
  // A starting frame must be one of the listed frames, so naming one in a sprite that has only
  // "art" fails here.
  if (!s.frame.empty()) {
    bool found = false;
    for (auto& [name, art] : s.frames) found = found || name == s.frame;
    if (!found) r.fail(r.at("frame"), "no frame named \"" + s.frame + "\"");
  }
  s.color = r.color("color", s.color);
  s.order = r.integer("order", 0);
  r.pair("size", s.width, s.height, true);
  r.pair("pivot", s.pivotX, s.pivotY);
  // Assigned only when the file has the key; otherwise SpriteDesc's own initial value stands.
  if (r.has("blocksPointer")) s.blocksPointer = r.boolean("blocksPointer", false);
  r.done();
  return s;
}

TextDesc readText(const json& j, const std::string& path, const std::string& file) {
  Reader r(j, path, file);
  TextDesc t;
  t.text = r.str("text");
  // Counted in characters, not bytes: a UTF-8 character starts with anything but 10xxxxxx.
  const auto characters = static_cast<std::size_t>(std::count_if(
      t.text.begin(), t.text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
  if (characters > kMaxText) {
    r.fail(r.at("text"),
           "longer than " + std::to_string(kMaxText) + " characters (" + std::to_string(characters) + ")");
  }
  t.size = r.number("size", t.size, 0.01f, 100.0f);
  t.color = r.color("color", t.color);
  t.order = r.integer("order", 0);
  t.align = r.str("align", "center");
  if (t.align != "left" && t.align != "center" && t.align != "right") {
    r.fail(r.at("align"), "expected \"left\", \"center\" or \"right\"");
  }
  t.width = r.number("width", 0.0f, 0.0f, 1000.0f);
  t.height = r.number("height", 0.0f, 0.0f, 1000.0f);
  r.done();
  return t;
}

ColliderDesc readCollider(const json& j, const std::string& path, const std::string& file) {
  Reader r(j, path, file);
  ColliderDesc c;
  c.enabled = r.boolean("enabled", true);
  // Read into locals first, so that the collider's width and height are set only when the file
  // gives a size.
  float w = 0, h = 0;
  if (r.pair("size", w, h, true)) {
    c.width = w;
    c.height = h;
  }
  r.pair("offset", c.offsetX, c.offsetY);
  r.done();
  return c;
}

ButtonDesc readButton(const json& j, const std::string& path, const std::string& file) {
  Reader r(j, path, file);
  ButtonDesc b;
  // The step is the one key a button must have. Neither it nor the target is checked against
  // anything here, only stored.
  b.step = r.requiredStr("step");
  b.target = r.str("target");
  if (r.has("arg")) b.arg = r.integer("arg", 0);
  b.enabled = r.boolean("enabled", true);
  r.done();
  return b;
}

SoundDesc readSound(const json& j, const std::string& path, const std::string& file) {
  Reader r(j, path, file);
  SoundDesc s;
  s.clip = checkArtName(r, "clip", r.requiredStr("clip"));
  s.loop = r.boolean("loop", false);
  s.playOnCreate = r.boolean("playOnCreate", false);
  s.music = r.boolean("music", false);
  s.volume = r.number("volume", 1.0f, 0.0f, 1.0f);
  r.done();
  return s;
}

// Most keys pass the ParticleDesc's own value as the fallback, so leaving one out keeps that
// default, and the default must itself lie within the limits given here.
ParticleDesc readParticles(const json& j, const std::string& path, const std::string& file) {
  Reader r(j, path, file);
  ParticleDesc p;
  p.sprite = checkArtName(r, "sprite", r.requiredStr("sprite"));
  p.order = r.integer("order", p.order);
  p.burst = r.integer("burst", p.burst);
  if (p.burst < 0 || p.burst > 2000) r.fail(r.at("burst"), "must be between 0 and 2000");
  p.rate = r.number("rate", p.rate, 0.0f, 2000.0f);
  p.duration = r.number("duration", p.duration, 0.0f, 3600.0f);
  p.loop = r.boolean("loop", p.loop);
  std::tie(p.lifetimeMin, p.lifetimeMax) = r.range("lifetime", p.lifetimeMin, p.lifetimeMax);
  // Checking the lower end is enough, since range() refuses a pair whose first number is above its
  // second.
  if (p.lifetimeMin <= 0.0f) r.fail(r.at("lifetime"), "must be above 0");
  std::tie(p.speedMin, p.speedMax) = r.range("speed", p.speedMin, p.speedMax);
  p.angle = r.number("angle", p.angle);
  p.spread = r.number("spread", p.spread, 0.0f, 360.0f);
  p.gravity = r.number("gravity", p.gravity);
  if (r.has("size")) {
    // Start and end may come in either order, so range() is not used: [1, 0] shrinks, and [0.5]
    // stays the same throughout. A bare number without brackets is refused.
    auto v = r.numbers("size", 1, 2);
    p.sizeStart = v[0];
    p.sizeEnd = v.size() > 1 ? v[1] : v[0];
    if (p.sizeStart < 0 || p.sizeEnd < 0) r.fail(r.at("size"), "sizes must not be negative");
  }
  std::tie(p.spinMin, p.spinMax) = r.range("spin", p.spinMin, p.spinMax);
  if (r.has("colors")) {
    const json& c = r.raw("colors");
    if (!c.is_array() || c.size() < 2 || c.size() > 8) r.fail(r.at("colors"), "expected 2 to 8 colours");
    // The file's colours replace the default ones instead of being added after them.
    p.colors.clear();
    for (std::size_t i = 0; i < c.size(); ++i)
      p.colors.push_back(r.toColor(c[i], r.at("colors") + "/" + std::to_string(i)));
  }
  p.fade = r.number("fade", p.fade, 0.0f, 1.0f);
  if (r.pair("area", p.areaWidth, p.areaHeight)) {
    // The area may be given with negative numbers, and only its extent is kept: [-4, 2] becomes 4
    // by 2.
    p.areaWidth = std::fabs(p.areaWidth);
    p.areaHeight = std::fabs(p.areaHeight);
  }
  p.playOnCreate = r.boolean("playOnCreate", false);
  r.done();
  return p;
}

// Reads one object and hands each component's JSON, with its path, to that component's reader.
// Components are optional and stay unset when their key is absent; only the name is required.
// Whether the name is unique is not checked here.
ObjectDesc readObject(const json& j, const std::string& path, const std::string& file) {
  Reader r(j, path, file);
  ObjectDesc o;
  // Keeps the object's place, such as /objects/3, with the description, which outlives the JSON it
  // came from.
  o.jsonPath = path;
  o.name = r.requiredStr("name");
  if (r.has("tags")) {
    const json& t = r.raw("tags");
    if (!t.is_array()) r.fail(r.at("tags"), "expected an array of strings");
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (!t[i].is_string() || t[i].get<std::string>().empty()) {
        r.fail(r.at("tags") + "/" + std::to_string(i), "expected a tag name");
      }
      o.tags.push_back(t[i].get<std::string>());
    }
  }
  o.active = r.boolean("active", true);
  o.parent = r.str("parent");
  if (r.has("position")) {
    auto v = r.numbers("position", 2, 3);
    // Two numbers leave z at 0. For scale below the missing z is 1, so [2, 3] becomes (2, 3, 1)
    // and z is not flattened.
    o.position = Vec3(v[0], v[1], v.size() > 2 ? v[2] : 0.0f);
  }
  o.rotation = r.number("rotation", 0.0f);
  if (r.has("scale")) {
    auto v = r.numbers("scale", 2, 3);
    o.scale = Vec3(v[0], v[1], v.size() > 2 ? v[2] : 1.0f);
  }
  o.ui = r.boolean("ui", false);
  o.aboveBanner = r.boolean("aboveBanner", false);
  if (r.pair("anchor", o.anchorX, o.anchorY)) {
    for (float a : {o.anchorX, o.anchorY}) {
      if (a < -1.0f || a > 1.0f) r.fail(r.at("anchor"), "anchors go from -1 to 1");
    }
  }
  if (r.has("sprite")) o.sprite = readSprite(r.raw("sprite"), r.at("sprite"), file);
  if (r.has("text")) o.text = readText(r.raw("text"), r.at("text"), file);
  if (r.has("collider")) o.collider = readCollider(r.raw("collider"), r.at("collider"), file);
  if (r.has("button")) o.button = readButton(r.raw("button"), r.at("button"), file);
  if (r.has("sound")) o.sound = readSound(r.raw("sound"), r.at("sound"), file);
  if (r.has("particles")) o.particles = readParticles(r.raw("particles"), r.at("particles"), file);
  if (r.has("behaviours")) {
    const json& b = r.raw("behaviours");
    if (!b.is_array()) r.fail(r.at("behaviours"), "expected an array");
    for (std::size_t i = 0; i < b.size(); ++i) {
      const std::string bp = r.at("behaviours") + "/" + std::to_string(i);
      if (!b[i].is_object()) r.fail(bp, "expected an object");
      // contains() must come first: [] on a const JSON object with a missing key is undefined
      // behaviour.
      if (!b[i].contains("type") || !b[i]["type"].is_string() || b[i]["type"].get<std::string>().empty()) {
        r.fail(bp + "/type", "missing behaviour type");
      }
      BehaviourDesc d;
      d.type = b[i]["type"].get<std::string>();
      // The settings are copied whole and not read through a Reader, so unknown keys in them are
      // not refused here. The copy also makes it possible to remove "type", already held in its
      // own field, without touching the parsed file.
      d.settings = b[i];
      d.settings.erase("type");
      d.jsonPath = bp;
      o.behaviours.push_back(std::move(d));
    }
  }
  r.done();
  return o;
}

// The path of the first array or object nested deeper than kMaxDepth, or "". Walked with a list of
// the containers open on the way down rather than by recursion, which is what the limit protects.
std::string tooDeep(const json& root) {
  struct Open {
    const json* j;
    // It stays on a child while that child's own contents are walked, which is what lets the path
    // be rebuilt from the open list.
    json::const_iterator at;  // the child being looked at
    std::size_t index;        // its place, for arrays
  };
  // A lone number or string has nothing to walk; the Reader in parseSceneText refuses it as not
  // being an object.
  if (!root.is_structured()) return {};
  std::vector<Open> open{{&root, root.begin(), 0}};
  while (!open.empty()) {
    Open& o = open.back();
    if (o.at == o.j->end()) {
      open.pop_back();
      if (!open.empty()) {
        // Only now is the finished container's parent moved on to its next child.
        ++open.back().at;
        ++open.back().index;
      }
      continue;
    }
    const json& kid = *o.at;
    if (!kid.is_structured()) {
      ++o.at;
      ++o.index;
      continue;
    }
    // The root counts as the first level, so 32 containers may be open at once and a 33rd inside
    // them is refused.
    if (open.size() >= static_cast<std::size_t>(kMaxDepth)) {
      std::string path;
      // Each open container adds the key or index of the child being walked, so the path ends at
      // the container that is one level too deep.
      for (const Open& p : open) path += "/" + (p.j->is_object() ? p.at.key() : std::to_string(p.index));
      return path;
    }
    // This may move the list's storage, so the reference o must not be used after it.
    open.push_back({&kid, kid.begin(), 0});
  }
  return {};
}

}  // namespace

// The label is used for messages and kept as scene.file; nothing is opened here. The descriptions
// copy what they need, so the JSON can go when this returns.
SceneDesc parseSceneText(const std::string& text, const std::string& fileLabel) {
  json root;
  try {
    root = json::parse(text);
  } catch (const json::parse_error& e) {
    // parse_error derives from json::exception, so it has to be caught first for its byte position
    // to be reported.
    throw SceneFileError(fileLabel, "", "not valid JSON at byte " + std::to_string(e.byte));
  } catch (const json::exception& e) {
    // The reader refuses numbers a double cannot hold; its message quotes the number.
    const std::string what = e.what();
    // Takes what lies between the first and last quote: a message ending in '1e999' adds ": 1e999"
    // to the problem. Without such a pair the plain wording is used.
    const std::size_t open = what.find('\'');
    const std::size_t close = what.rfind('\'');
    std::string problem = "holds a number too large to read";
    if (open != std::string::npos && close > open) problem += ": " + what.substr(open + 1, close - open - 1);
    throw SceneFileError(fileLabel, "", problem);
  }
  // Has to come before the objects are read: readObject copies behaviour settings, and copying
  // JSON recurses once for each level of nesting.
  if (const std::string deep = tooDeep(root); !deep.empty()) {
    throw SceneFileError(fileLabel, deep,
                         "arrays and objects nest more than " + std::to_string(kMaxDepth) + " deep");
  }
  Reader r(root, "", fileLabel);
  SceneDesc scene;
  scene.file = fileLabel;
  scene.background = r.color("background", scene.background);
  if (!r.has("objects")) r.fail("/objects", "missing");
  const json& objects = r.raw("objects");
  if (!objects.is_array()) r.fail("/objects", "expected an array");
  if (objects.size() > 100000) r.fail("/objects", "too many objects");
  for (std::size_t i = 0; i < objects.size(); ++i) {
    scene.objects.push_back(readObject(objects[i], "/objects/" + std::to_string(i), fileLabel));
  }
  // Asking is enough to make done() accept the key; the value is neither read nor checked, so it
  // may be of any type.
  r.has("comment");  // a free note for whoever lays the scene out
  r.done();
  return scene;
}

SceneDesc parseSceneFile(const std::string& path) {
  std::string text, problem;
  // A failed read is reported the same way as bad JSON, with the reader's reason as the problem.
  // The limit of 4 << 20 is 4194304 bytes.
  if (!readRegularFile(path, kMaxFileBytes, text, problem)) throw SceneFileError(path, "", problem);
  return parseSceneText(text, path);
}

}  // namespace loaf
