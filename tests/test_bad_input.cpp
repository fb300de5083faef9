// Input from outside at its worst: scene files with numbers a double cannot hold, deep nesting, long
// texts and long parent chains, files that are pipes or devices, scenario scripts that cannot run and
// command lines with empty or padded values. Each is refused by name; nothing crashes or hangs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// ---- The program from outside ----

struct Outcome {
  int status = -1;
  std::string out;
};

// Runs the game binary with `assets`; stderr joins stdout.
Outcome loaf(const std::string& args, const std::string& assets = LOAF_FIXTURES "/game") {
  const std::string cmd = "LOAF_ASSETS='" + assets + "' '" LOAF_BINARY "' " + args + " 2>&1";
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

// Three scenes: `--scene` takes what the table it is given holds.
constexpr std::array<SceneEntry, 3> kThreeScenes{{{0, "a", "", 1}, {1, "b", "", 2}, {2, "c", "", -1}}};

// One rule for every option's value: it must be there, not empty, and without spaces at its ends.
TEST(BadCommandLine, EmptyAndPaddedValuesAreRefusedAlike) {
  struct Case {
    std::vector<std::string> args;
    const char* fault;  // "": accepted
  };
  const Case cases[] = {
      {{"--settings", ""}, "--settings: expected a file, not \"\""},
      {{"--prefs", ""}, "--prefs: expected a file, not \"\""},
      {{"--script", ""}, "--script: expected a file or -, not \"\""},
      {{"--settings", " s.json"}, "--settings: expected a file, not \" s.json\""},
      {{"--prefs", "p.json\t"}, "--prefs: expected a file, not \"p.json\t\""},
      {{"--seed", " 5"}, "--seed: expected a whole number from 0 to 4294967295, not \" 5\""},
      {{"--seed", "5 "}, "--seed: expected a whole number from 0 to 4294967295, not \"5 \""},
      {{"--seed", ""}, "--seed: expected a whole number from 0 to 4294967295, not \"\""},
      {{"--scene", " 1"}, "--scene: expected a scene index from 0 to 2, not \" 1\""},
      {{"--scene", "3"}, "--scene: expected a scene index from 0 to 2, not \"3\""},
      {{"--ads", "none "}, "--ads: expected none or house, not \"none \""},
      {{"--headless", "--fps", " 30"}, "--fps: expected a whole number from 1 to 1000, not \" 30\""},
      {{"--headless", "--until-time", " 2"}, "--until-time: expected game seconds, not \" 2\""},
      {{"--headless", "--monkey", "7\n"}, "--monkey: expected a number of events, not \"7\n\""},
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
  for (const Case& c : cases) {
    std::vector<std::string> words{"loaf"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    Options o;
    EXPECT_EQ(parseOptions(static_cast<int>(argv.size()), argv.data(), o, SceneTable(kThreeScenes)), c.fault)
        << words[1];
  }
}

}  // namespace
}  // namespace loaf
