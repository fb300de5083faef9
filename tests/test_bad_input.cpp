// Input from outside at its worst: scene files with numbers a double cannot hold, deep nesting, long
// texts and long parent chains, files that are pipes or devices, scenario scripts that cannot run and
// command lines with empty or padded values. Each is refused by name; nothing crashes or hangs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/backends/sdl/art.hpp"
#include "platform/cli.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/registry.hpp"
#include "platform/engine/scene_file.hpp"
#include "temp_dir.hpp"

namespace loaf {
namespace {

namespace fs = std::filesystem;

// The fault a scene text is refused with, or "" when it is accepted.
std::string faultOf(const std::string& text) {
  try {
    parseSceneText(text, "scene_7.json");
  } catch (const SceneFileError& e) {
    return e.what();
  }
  return {};
}

std::string nested(int depth, const std::string& open, const std::string& inner, const std::string& close) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += open;
  s += inner;
  for (int i = 0; i < depth; ++i) s += close;
  return s;
}

// A behaviour entry whose setting nests `arrays` arrays: the document then nests 5 more deep than that
// (the file, "objects", the object, "behaviours", the entry).
std::string behaviourNesting(int arrays) {
  return R"({"objects": [{"name": "a", "behaviours": [{"type": "Rotation", "speed": )" +
         nested(arrays, "[", "1", "]") + "}]}]}";
}

std::string textOf(const std::string& text) {
  return R"({"objects": [{"name": "a", "text": {"text": ")" + text + R"("}}]})";
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(BadSceneText, IsRefusedByName) {
  struct Case {
    std::string text;
    std::string fault;  // part of the message; "": accepted
  };
  const Case cases[] = {
      {R"({"objects": [{"name": "a", "position": [1e400, 0]}]})", "holds a number too large to read: 1e400"},
      {R"({"objects": [{"name": "a", "rotation": -1e309}]})", "holds a number too large to read: -1e309"},
      {R"({"objects": [{"name": "a", "position": [1e300, 0]}]})",
       "/objects/0/position/0: number out of range"},
      {behaviourNesting(27), ""},
      {behaviourNesting(28), "scene_7.json: /objects/0/behaviours/0/speed" + repeat("/0", 27) +
                                 ": arrays and objects nest more than 32 deep"},
      {behaviourNesting(5000), ": arrays and objects nest more than 32 deep"},
      {R"({"comment": )" + nested(5000, R"({"a": )", "1", "}") + R"(, "objects": []})",
       "nest more than 32 deep"},
      {textOf(std::string(1000, 'a')), ""},
      {textOf(repeat("\u00e9", 1000)), ""},
      {textOf(std::string(1001, 'a')), "/objects/0/text/text: longer than 1000 characters (1001)"},
      {textOf(std::string(200000, 'a')), "longer than 1000 characters (200000)"},
  };
  for (const Case& c : cases) {
    const std::string got = faultOf(c.text);
    if (c.fault.empty()) {
      EXPECT_EQ(got, "") << c.text.substr(0, 80);
    } else {
      EXPECT_EQ(got.rfind("scene_7.json: ", 0), 0u) << got;
      EXPECT_NE(got.find(c.fault), std::string::npos) << got;
    }
  }
}

// A scene file must be a regular file of a sane size: a folder, a pipe or a device in its place is
// refused at once, never waited on or read until memory runs out.
TEST(BadSceneFile, OnlyRegularFilesOfASaneSizeAreRead) {
  const testing::TempDir dir("loaf_bad_scene");
  const fs::path folder = dir / "folder.json";
  fs::create_directory(folder);
  const fs::path pipe = dir / "pipe.json";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const fs::path zero = dir / "zero.json";
  fs::create_symlink("/dev/zero", zero);
  const fs::path big = dir / "big.json";
  {
    std::ofstream out(big);
    out << R"({"comment": ")" << std::string(5 << 20, 'x') << R"(", "objects": []})";
  }
  const fs::path good = dir / "good.json";
  std::ofstream(good) << R"({"objects": [{"name": "a"}]})";
  const std::pair<fs::path, const char*> cases[] = {
      {folder, "is a folder, not a file"},
      {pipe, "is not a regular file"},
      {zero, "is not a regular file"},
      {big, "is larger than 4 MB"},
      {dir / "missing.json", "cannot open the file"},
  };
  for (const auto& [path, fault] : cases) {
    try {
      parseSceneFile(path.string());
      ADD_FAILURE() << "accepted " << path;
    } catch (const SceneFileError& e) {
      EXPECT_EQ(std::string(e.what()), path.string() + ": " + fault);
    }
  }
  EXPECT_EQ(parseSceneFile(good.string()).objects.size(), 1u);
}

// Parent chains: checked in one pass however long, and refused beyond 64 levels, so that no later walk
// up the tree (every frame's drawing, say) is ever long.
TEST(BadSceneText, ParentChainsAreCheckedOnceAndKeptShort) {
  auto chain = [](int length, bool loop) {
    std::string objects = R"({"name": "o0")" +
                          std::string(loop ? R"(, "parent": "o)" + std::to_string(length - 1) + "\"" : "") +
                          "}";
    for (int i = 1; i < length; ++i) {
      objects +=
          R"(, {"name": "o)" + std::to_string(i) + R"(", "parent": "o)" + std::to_string(i - 1) + "\"}";
    }
    return R"({"objects": [)" + objects + "]}";
  };
  struct Case {
    int length;
    bool loop;
    const char* fault;  // nullptr: loads
  };
  const Case cases[] = {
      {64, false, nullptr},
      {65, false, "scene_7.json: /objects/64/parent: parents nest more than 64 deep"},
      {30000, false, "parents nest more than 64 deep"},
      {30000, true, "parents form a loop"},
      {2, true, "parents form a loop"},
  };
  BehaviourRegistry registry;
  for (const Case& c : cases) {
    Engine engine(EngineConfig{}, registry, EngineServices{});
    std::string error;
    const bool loaded = engine.loadDesc(7, parseSceneText(chain(c.length, c.loop), "scene_7.json"), &error);
    if (!c.fault) {
      EXPECT_TRUE(loaded) << c.length << ": " << error;
      EXPECT_EQ(engine.world().size(), static_cast<std::size_t>(c.length));
    } else {
      EXPECT_FALSE(loaded) << c.length;
      EXPECT_NE(error.find(c.fault), std::string::npos) << c.length << ": " << error;
    }
  }
  // Many children of one parent are no chain at all.
  std::string wide = R"({"name": "root"})";
  for (int i = 0; i < 30000; ++i) wide += R"(, {"name": "k)" + std::to_string(i) + R"(", "parent": "root"})";
  Engine engine(EngineConfig{}, registry, EngineServices{});
  std::string error;
  EXPECT_TRUE(engine.loadDesc(7, parseSceneText(R"({"objects": [)" + wide + "]}", "scene_7.json"), &error))
      << error;
}

// A drawing is refused when it is read if it is richer than the kit's look ever needs: a path of a
// million points or a gradient of fifty thousand stops would hold the window up for seconds to minutes.
TEST(BadArt, DrawingsBeyondSaneComplexityAreRefusedByName) {
  const testing::TempDir dir("loaf_bad_art");
  auto svg = [](const std::string& body) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">)" + body + "</svg>";
  };
  auto path = [&](int points, const std::string& each) {
    return svg(R"(<path d=")" + repeat(each, points) + R"("/>)");
  };
  auto stops = [&](int n) {
    return svg(R"(<defs><linearGradient id="g">)" + repeat(R"(<stop offset="0.5" stop-color="#fff"/>)", n) +
               R"x(</linearGradient></defs><rect width="100" height="100" fill="url(#g)"/>)x");
  };
  // The drawing's own <svg> is an element too.
  auto elements = [&](int n) { return svg(repeat(R"(<rect width="1" height="1"/>)", n - 1)); };
  struct Case {
    const char* name;
    std::string text;
    const char* fault;  // "": read
  };
  const Case cases[] = {
      {"5000 points", path(5000, "L10 20 "), ""},
      {"5001 points", path(5001, "L10 20 "),
       "has 5001 points in its paths, more than the 5000 a drawing may have"},
      // Read as SVG reads numbers: "1.5.5" is two of them, "1e2" one.
      {"packed numbers", path(5001, "1.5.5"), "has 5001 points in its paths"},
      {"exponents", path(5000, "1e2-3E-1 "), ""},
      {"polygon points", svg(R"(<polygon points=")" + repeat("1,2 ", 6000) + R"("/>)"),
       "has 6000 points in its paths"},
      {"256 stops", stops(256), ""},
      {"257 stops", stops(257), "has 257 gradient stops, more than the 256 a drawing may have"},
      {"2000 elements", elements(2000), ""},
      {"2001 elements", elements(2001), "has 2001 elements, more than the 2000 a drawing may have"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir / "art.svg";
    std::ofstream(file, std::ios::trunc) << c.text;
    ArtSource art;
    std::string error;
    EXPECT_EQ(readArt(file.string(), art, error), *c.fault == '\0') << error;
    EXPECT_NE(error.find(c.fault), std::string::npos) << error;
  }
}

// ---- The program from outside ----

struct Outcome {
  int status = -1;
  std::string out;
};

// Runs the game binary with `assets`, after the shell commands `before` ("ulimit -f 4;"); stderr joins
// stdout.
Outcome loaf(const std::string& args, const std::string& assets = LOAF_FIXTURES "/game",
             const std::string& before = "") {
  const std::string cmd = before + "LOAF_ASSETS='" + assets + "' '" LOAF_BINARY "' " + args + " 2>&1";
  Outcome r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  std::size_t n = 0;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int raw = pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

// A scene file that is bad in any of these ways ends every mode with exit status 2 and its name.
TEST(BadSceneFile, EndsEveryModeWithStatusTwo) {
  const testing::TempDir dir("loaf_bad_modes");
  struct Case {
    const char* name;
    const char* fault;
  };
  const Case cases[] = {
      {"huge_number", "scene_0.json: holds a number too large to read: 1e400"},
      {"pipe", "scene_0.json: is not a regular file"},
      {"zero", "scene_0.json: is not a regular file"},
  };
  for (const Case& c : cases) {
    const fs::path assets = dir / c.name;
    fs::create_directories(assets / "scenes");
    const fs::path scene = assets / "scenes" / "scene_0.json";
    const std::string which = c.name;
    if (which == "huge_number")
      std::ofstream(scene) << R"({"objects": [{"name": "a", "position": [1e400, 0]}]})";
    if (which == "pipe") {
      ASSERT_EQ(::mkfifo(scene.c_str(), 0600), 0);
    }
    if (which == "zero") fs::create_symlink("/dev/zero", scene);
    for (const char* mode : {"--headless --until-time 1", "--check-scenes"}) {
      const Outcome r = loaf(mode, assets.string());
      EXPECT_EQ(r.status, 2) << c.name << " " << mode << "\n" << r.out;
      EXPECT_NE(r.out.find(c.fault), std::string::npos) << c.name << " " << mode << "\n" << r.out;
    }
  }
}

// A scenario that cannot run says which line and why, with status 1; a script that is a folder is a
// bad command line, status 2.
TEST(BadScenario, CannotRunSaysWhyByLine) {
  const testing::TempDir dir("loaf_bad_script");
  struct Case {
    std::string script;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"wait 1e18\n", 1, ":1: wait: 1e18 seconds is more frames than the game clock counts"},
      {"wait 0.1\nuntil 1e300 never\n", 1,
       ":2: until: 1e300 seconds is more frames than the game clock counts"},
      {"drag play notice 1e20\n", 1, ":1: drag: 1e20 seconds is more frames"},
      {"wait -1\n", 1, ":1: wait: -1 seconds is negative"},
      {"until -0.5 load\n", 1, ":1: until: -0.5 seconds is negative"},
      {"wait nan\n", 1, ":1: wait: \"nan\" is not a number of seconds"},
      {"wait inf\n", 1, ":1: wait: \"inf\" is not a number of seconds"},
      {"until infinity load\n", 1, ":1: until: \"infinity\" is not a number of seconds"},
      {"wait 1x\n", 1, ":1: usage: wait SECONDS"},
      // Numbers are decimal, in every command.
      {"wait 0x10\n", 1, ":1: wait: \"0x10\" is not a number of seconds"},
      {"until 0x1p3 load\n", 1, ":1: until: \"0x1p3\" is not a number of seconds"},
      {"pref IsRated 1e0\n", 1, ":1: usage: pref KEY INTEGER"},
      {"pref IsRated 0x1\n", 1, ":1: usage: pref KEY INTEGER"},
      {"pref IsRated 2147483648\n", 1, ":1: usage: pref KEY INTEGER"},
      {"pref IsRated -2147483648\nwait 0.1\n", 0, ""},
      {"load 0x2\n", 1, ":1: usage: load N"},
      {"press 0x1 0\n", 1, ":1: usage: press X Y"},
      {"press -1.5 .5\nrelease\n", 0, ""},
      {"tap \x1b[2J\n", 1, ":1: no object named \"\\x1b[2J\" in scene 0"},
      {"wait 0.1\n" + std::string(5000, 'x') + "\n", 1, ":2: longer than 4096 characters"},
      {"# " + std::string(4000, '#') + "\nwait 0.5\n", 0, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path file = dir / ("script_" + std::to_string(++n) + ".txt");
    std::ofstream(file) << c.script;
    const Outcome r = loaf("--headless --script " + file.string());
    EXPECT_EQ(r.status, c.status) << c.script.substr(0, 40) << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.script.substr(0, 40) << "\n" << r.out;
  }
  const Outcome folder = loaf("--headless --script " + dir.path().string());
  EXPECT_EQ(folder.status, 2) << folder.out;
  EXPECT_NE(folder.out.find(dir.path().string() + ": is a folder, not a script"), std::string::npos)
      << folder.out;
  // Endless input without a line end stops at the limit instead of filling the memory.
  const Outcome zero = loaf("--headless --script /dev/zero");
  EXPECT_EQ(zero.status, 1) << zero.out;
  EXPECT_NE(zero.out.find("/dev/zero:1: longer than 4096 characters"), std::string::npos) << zero.out;
}

// A script that cannot be read is a bad command line, said with the reason: never an abort, and never
// an empty script that "passed".
TEST(BadScenario, AScriptThatCannotBeReadIsStatusTwo) {
  struct Case {
    const char* args;
    const char* says;
  };
  const Case cases[] = {
      {"--script /proc/self/mem", "loaf: /proc/self/mem: cannot read the script (Input/output error)"},
      {"--script - < /", "loaf: stdin: is a folder, not a script"},
      {"--script - <&-", "loaf: stdin: is closed, so there is no script to read"},
  };
  for (const Case& c : cases) {
    const Outcome r = loaf(std::string("--headless ") + c.args);
    EXPECT_EQ(r.status, 2) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
  }
}

// --until-time stops the run at its time; a script or autoplay not done by then fails, naming where it
// stopped. One done in time, or a run with neither, ends well.
TEST(BadScenario, UntilTimeCuttingAScriptOrAutoplayShortIsStatusOne) {
  const testing::TempDir dir("loaf_until_time");
  struct Case {
    std::string script;  // "": none
    std::string args;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"wait 3\n", "--until-time 1", 1, ".txt:1: --until-time 1 s ended the run during this command"},
      {"wait 0.5\nuntil 5 never happens\n", "--until-time 1", 1,
       ".txt:2: --until-time 1 s ended the run while waiting for \"never happens\""},
      {"wait 1\n# done?\nscreenshot x.png\n", "--until-time 1", 1,
       ".txt:3: --until-time 1 s ended the run before this line"},
      {"wait 0.49\ntap play\n", "--until-time 0.5", 1,
       ".txt:2: --until-time 0.5 s ended the run during this command"},
      {"wait 0.5\ntap play\n", "--until-time 0.5", 1,
       ".txt:2: --until-time 0.5 s ended the run before this line"},
      {"wait 1\n\n# nothing more\n", "--until-time 1", 0, ""},
      {"wait 0.5\n", "--until-time 2", 0, ""},
      {"", "--until-time 0.5", 0, ""},
      {"", "--until-time 2 --autoplay", 1,
       "loaf: autoplay: --until-time 2 s ended the run in scene 0, in play-through 1 of 1"},
      {"", "--until-time 2 --monkey 100000", 0, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string args = "--headless " + c.args;
    if (!c.script.empty()) {
      const fs::path file = dir / ("cut_" + std::to_string(++n) + ".txt");
      std::ofstream(file) << c.script;
      args += " --script " + file.string();
    }
    const Outcome r = loaf(args);
    EXPECT_EQ(r.status, c.status) << args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << args << "\n" << r.out;
  }
}

// Parses each command line and compares what is wrong with it.
// Three scenes: `--scene` takes what the table it is given holds.
constexpr std::array<SceneEntry, 3> kThreeScenes{{{0, "a", "", 1}, {1, "b", "", 2}, {2, "c", "", -1}}};

struct CommandLine {
  std::vector<std::string> args;
  const char* fault;  // "": accepted
};

template <std::size_t N>
void check(const CommandLine (&cases)[N]) {
  for (const CommandLine& c : cases) {
    std::vector<std::string> words{"loaf"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    Options o;
    EXPECT_EQ(parseOptions(static_cast<int>(argv.size()), argv.data(), o, SceneTable(kThreeScenes)), c.fault)
        << words[1];
  }
}

// A screenshot that cannot be written whole (a full disk, a file-size limit) is a failed command, and
// leaves no part of a picture behind: an earlier one at that name stays as it was.
TEST(BadScenario, AScreenshotThatCannotBeWrittenWholeFailsAndLeavesNothing) {
  const testing::TempDir dir("loaf_bad_shot");
  const fs::path shot = dir / "shot.png";
  std::ofstream(shot) << "the earlier picture";
  struct Case {
    std::string file;
    std::string before;
    std::string says;
  };
  const Case cases[] = {
      {"/dev/full", "", "/dev/full: cannot write the file (No space left on device)"},
      {shot.string(), "ulimit -f 4;", shot.string() + ": cannot write the file (File too large)"},
      {dir.path().string(), "", dir.path().string() + ": is a folder, not a file"},
      {(dir / "no" / "shot.png").string(), "",
       (dir / "no" / "shot.png").string() + ": cannot make the file (No such file or directory)"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path script = dir / ("shot_" + std::to_string(++n) + ".txt");
    std::ofstream(script) << "wait 0.1\nscreenshot " << c.file << "\n";
    const Outcome r = loaf("--headless --script " + script.string(), LOAF_FIXTURES "/game", c.before);
    EXPECT_EQ(r.status, 1) << c.file << "\n" << r.out;
    EXPECT_NE(r.out.find(script.string() + ":2: " + c.says), std::string::npos) << r.out;
  }
  std::ifstream in(shot);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
            "the earlier picture");
  std::vector<std::string> left;
  for (const auto& f : fs::directory_iterator(dir.path())) left.push_back(f.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left,
            (std::vector<std::string>{"shot.png", "shot_1.txt", "shot_2.txt", "shot_3.txt", "shot_4.txt"}));
}

// One rule for every option's value: it must be there, not empty, and without spaces at its ends.
TEST(BadCommandLine, EmptyAndPaddedValuesAreRefusedAlike) {
  const CommandLine cases[] = {
      {{"--settings", ""}, "--settings: expected a file, not \"\""},
      {{"--prefs", ""}, "--prefs: expected a file, not \"\""},
      {{"--script", ""}, "--script: expected a file or -, not \"\""},
      {{"--settings", " s.json"}, "--settings: expected a file, not \" s.json\""},
      {{"--prefs", "p.json\t"}, "--prefs: expected a file, not \"p.json\\t\""},
      {{"--seed", " 5"}, "--seed: expected a whole number from 0 to 4294967295, not \" 5\""},
      {{"--seed", "5 "}, "--seed: expected a whole number from 0 to 4294967295, not \"5 \""},
      {{"--seed", ""}, "--seed: expected a whole number from 0 to 4294967295, not \"\""},
      {{"--scene", " 1"}, "--scene: expected a scene index from 0 to 2, not \" 1\""},
      {{"--scene", "3"}, "--scene: expected a scene index from 0 to 2, not \"3\""},
      {{"--ads", "none "}, "--ads: expected none or house, not \"none \""},
      {{"--headless", "--fps", " 30"}, "--fps: expected a whole number from 1 to 1000, not \" 30\""},
      {{"--headless", "--until-time", " 2"}, "--until-time: expected game seconds, not \" 2\""},
      {{"--headless", "--monkey", "7\n"}, "--monkey: expected a number of events, not \"7\\n\""},
      {{"--headless", "--autoplay", ""}, "--autoplay: expected a number of play-throughs, not \"\""},
      {{"--seed"}, "--seed: expected a whole number from 0 to 4294967295"},
      {{"--settings", "s.json", "--prefs", "p.json", "--seed", "5", "--scene", "2"}, ""},
      {{"--headless", "--fps", "30", "--until-time", "2", "--autoplay", "3"}, ""},
      {{"--headless", "--size", "1024x768"}, ""},
      {{"--headless", "--size", "1024"},
       "--size: expected WIDTHxHEIGHT, each from 160 to 8192 pixels, not \"1024\""},
      {{"--headless", "--size", "1024x-768"},
       "--size: expected WIDTHxHEIGHT, each from 160 to 8192 pixels, not \"1024x-768\""},
      {{"--headless", "--size", "100000x720"},
       "--size: expected WIDTHxHEIGHT, each from 160 to 8192 pixels, not \"100000x720\""},
      {{"--size", "1024x768"}, "--size works only with --headless"},
  };
  check(cases);
}

// One rule for every option: one that means nothing in the mode asked for is refused, never ignored;
// and every number is decimal, the same for every option.
TEST(BadCommandLine, OptionsThatDoNotApplyAreRefusedAndNumbersAreDecimal) {
  const CommandLine cases[] = {
      {{"--check-scenes", "--autoplay"}, "--autoplay does not apply to --check-scenes"},
      {{"--check-scenes", "--monkey", "5"}, "--monkey does not apply to --check-scenes"},
      {{"--script", "s.txt", "--check-scenes"}, "--script does not apply to --check-scenes"},
      {{"--check-scenes", "--until-time", "2"}, "--until-time does not apply to --check-scenes"},
      {{"--check-scenes", "--trace"}, "--trace does not apply to --check-scenes"},
      {{"--check-scenes", "--exit-after-frames", "3"},
       "--exit-after-frames does not apply to --check-scenes"},
      {{"--check-scenes", "--headless"}, "--headless does not apply to --check-scenes"},
      {{"--check-scenes", "--scene", "2"}, "--scene does not apply to --check-scenes"},
      {{"--headless", "--fullscreen"}, "--fullscreen works only in a window"},
      {{"--headless", "--mark-first-present"}, "--mark-first-present works only in a window"},
      {{"--check-scenes"}, ""},
      {{"--headless", "--until-time", "0x1p3"}, "--until-time: expected game seconds, not \"0x1p3\""},
      {{"--headless", "--until-time", "inf"}, "--until-time: expected game seconds, not \"inf\""},
      {{"--headless", "--until-time", "+2"}, "--until-time: expected game seconds, not \"+2\""},
      {{"--headless", "--until-time", "2.5"}, ""},
      {{"--headless", "--until-time", "1e1"}, ""},
      {{"--seed", "0x5"}, "--seed: expected a whole number from 0 to 4294967295, not \"0x5\""},
      {{"--seed", "+5"}, "--seed: expected a whole number from 0 to 4294967295, not \"+5\""},
      {{"--scene", "1e1"}, "--scene: expected a scene index from 0 to 2, not \"1e1\""},
      {{"--exit-after-frames", "0x10"},
       "--exit-after-frames: expected a number of frames from 1, not \"0x10\""},
      {{"--headless", "--size", "0x400x300"},
       "--size: expected WIDTHxHEIGHT, each from 160 to 8192 pixels, not \"0x400x300\""},
      {{"--headless", "--size", "+1024x768"},
       "--size: expected WIDTHxHEIGHT, each from 160 to 8192 pixels, not \"+1024x768\""},
      {{"--\x1b[2Jbogus"}, "unknown option \"--\\x1b[2Jbogus\""},
  };
  check(cases);
}

}  // namespace
}  // namespace loaf
