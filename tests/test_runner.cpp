// The headless runner from outside: exit statuses, messages, and traces that repeat byte for byte.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "frame/scene_table.hpp"
#include "temp_dir.hpp"

namespace {

struct Outcome {
  int status;
  std::string out;
};

// Runs the game binary with the fixture assets (and `env`, "NAME=VALUE ..." for env(1)); stderr joins
// stdout.
Outcome loaf(const std::string& args, const std::string& assets = LOAF_FIXTURES "/game",
             const std::string& env = "") {
  const std::string cmd = "env " + env + " LOAF_ASSETS='" + assets + "' '" LOAF_BINARY "' " + args + " 2>&1";
  Outcome r{-1, {}};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int raw = pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

std::string writeTemp(const std::string& name, const std::string& text) {
  const auto path = loaf::testing::processTempDir() / ("runner_" + name);
  std::ofstream(path) << text;
  return path.string();
}

TEST(Runner, TheSameSeedGivesTheSameTraceByteForByte) {
  const std::string script =
      writeTemp("title.txt", "wait 1\ntap privacy\ntap letsPlay\ntap play\nwait 0.5\n");
  const std::string noGate = " --settings " LOAF_FIXTURES "/game/no_parental_gate.json";
  const Outcome a = loaf("--headless --trace --seed 7 --ads house --script " + script + noGate);
  const Outcome b = loaf("--headless --trace --seed 7 --ads house --script " + script + noGate);
  ASSERT_EQ(a.status, 0) << a.out;
  EXPECT_EQ(a.out, b.out);
  EXPECT_NE(a.out.find("0.000 0 load 0\n"), std::string::npos) << a.out;
  EXPECT_NE(a.out.find(" 0 step scene_1 play\n"), std::string::npos) << a.out;
}

struct ExitCase {
  std::string args;
  int status;
  const char* says;
};

TEST(Runner, ExitStatusesAndMessages) {
  const std::string badLine = writeTemp("bad.txt", "wait 0.1\n\ntap nobody\n");
  const std::string unknown = writeTemp("unknown.txt", "jump 3\n");
  const std::string untilFails = writeTemp("until.txt", "until 0.5 never happens\n");
  const std::string goodSettings = writeTemp("settings.json", R"({"storeUrl": "https://example.org/store"})");
  const std::string badSettings = writeTemp("bad_settings.json", R"j({"storeUrl": "javascript:alert(1)"})j");
  const ExitCase cases[] = {
      {"--headless --until-time 0.5", 0, ""},
      {"--headless --bogus", 2, "unknown option \"--bogus\""},
      {"--scene " + std::to_string(loaf::kSceneCount) + " --headless", 2, "--scene"},
      {"--trace", 2, "only with --headless"},
      {"--headless --fps 0", 2, "--fps"},
      {"--headless --ads maybe", 2, "--ads"},
      {"--headless --scene 4", 2, "scene_4.json: cannot open the file"},
      {"--headless --script " + badLine, 1, "bad.txt:3: no object named \"nobody\""},
      {"--headless --script " + unknown, 1, "unknown.txt:1: unknown command \"jump\""},
      {"--headless --script " + untilFails, 1, "until.txt:1: \"never happens\" did not happen"},
      {"--headless --script /nonexistent/script.txt", 2, "cannot open the script"},
      {"--headless --until-time 0.1 --settings " + goodSettings, 0, ""},
      {"--headless --settings " + badSettings, 2, "storeUrl"},
  };
  for (const ExitCase& c : cases) {
    const Outcome r = loaf(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
  }
}

// A headless run is a test, not the player's game: it starts from no choices at all and keeps none,
// whatever the player's own file says, so the same command prints the same trace every time.
TEST(Runner, AHeadlessRunNeitherReadsNorWritesThePlayersPreferences) {
  const loaf::testing::TempDir home("loaf_home");
  const std::filesystem::path folder = home / ".local" / "share" / "FieldToLoaf" / "field-to-loaf";
  const std::string env = "-u XDG_DATA_HOME HOME='" + home.path().string() + "'";
  const std::string script = writeTemp("prefs.txt", "pref assistMode 1\npref IsRated 1\nwait 0.2\n");
  const std::string args = "--headless --trace --script " + script;
  const Outcome clean = loaf(args, LOAF_SOURCE_ASSETS, env);
  ASSERT_EQ(clean.status, 0) << clean.out;
  EXPECT_FALSE(std::filesystem::exists(home / ".local")) << "a file of the player's was made";
  // The player's choices (the corner's three switches turned over) change nothing either.
  std::filesystem::create_directories(folder);
  const std::string players = R"({"assistMode": 1, "music": 0, "soundEffects": 0, "IsRated": 1})";
  std::ofstream(folder / "prefs.json") << players;
  const Outcome again = loaf(args, LOAF_SOURCE_ASSETS, env);
  EXPECT_EQ(again.out, clean.out);
  std::ifstream in(folder / "prefs.json");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), players);
  // Named with --prefs, the file is read and written as the window does.
  const Outcome own = loaf(args + " --prefs '" + (folder / "prefs.json").string() + "'", LOAF_SOURCE_ASSETS);
  EXPECT_NE(own.out.find(" 0 frame musicToggle off\n"), std::string::npos) << own.out;
}

// Where the preferences cannot be kept, the game says so once and plays on; a folder named by --prefs
// that is not there is a slip of the command line. (The window runs here without a display: what it
// says about its preferences comes before it looks for one.)
TEST(Runner, NoFolderForThePreferencesIsSaidOnce) {
  const loaf::testing::TempDir dir("loaf_nohome");
  std::ofstream(dir / "plain") << "x";
  const std::string window = "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy";
  const std::string warning = "loaf: warning: the game's choices will not be kept after it closes: ";
  struct Case {
    std::string env;
    std::string says;  // "": no warning, and the folder made under `made`
    std::string made;
  };
  const Case cases[] = {
      {"-u HOME -u XDG_DATA_HOME",
       warning + "neither XDG_DATA_HOME nor HOME names a folder to keep them in\n", ""},
      {"XDG_DATA_HOME= HOME='" + (dir / "plain").string() + "'",
       warning + "cannot make the folder " + (dir / "plain").string() + "/.local (Not a directory)\n", ""},
      // An empty XDG_DATA_HOME is as if unset: never the root of the file system.
      {"XDG_DATA_HOME= HOME='" + dir.path().string() + "'", "",
       (dir / ".local" / "share" / "FieldToLoaf" / "field-to-loaf").string()},
  };
  for (const Case& c : cases) {
    // env(1) takes what it unsets before what it sets.
    const Outcome r =
        loaf("", LOAF_SOURCE_ASSETS, c.env.rfind("-u", 0) == 0 ? c.env + " " + window : window + " " + c.env);
    if (c.says.empty()) {
      EXPECT_EQ(r.out.find("warning"), std::string::npos) << r.out;
      EXPECT_TRUE(std::filesystem::is_directory(c.made)) << c.made;
    } else {
      EXPECT_EQ(r.out.find(c.says), 0u) << r.out;
      EXPECT_EQ(r.out.find(warning, 1), std::string::npos) << r.out;
    }
  }
  EXPECT_FALSE(std::filesystem::exists("/FieldToLoaf"));
  for (const char* mode : {"--headless", ""}) {
    const Outcome r =
        loaf(std::string(mode) + " --prefs /nonexistent/prefs.json", LOAF_SOURCE_ASSETS, window);
    EXPECT_EQ(r.status, 2) << mode << r.out;
    EXPECT_NE(r.out.find("loaf: /nonexistent/prefs.json: no folder /nonexistent to keep the preferences in"),
              std::string::npos)
        << mode << r.out;
  }
}

TEST(Runner, ABadSceneFileIsReportedNotCrashedOn) {
  const auto dir = loaf::testing::processTempDir() / "runner_badscene";
  std::filesystem::create_directories(dir / "scenes");
  std::ofstream(dir / "scenes" / "scene_0.json") << R"({"objects": [{"name": "a", "sprite": {"art": 3}}]})";
  const Outcome r = loaf("--headless", dir.string());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("scene_0.json: /objects/0/sprite/art: expected a string"), std::string::npos) << r.out;
}

// Every load makes the checks the scene check makes: a title that could not play is refused, by name.
TEST(Runner, EveryLoadChecksTheSceneAsTheSceneCheckDoes) {
  std::ifstream in(std::string(LOAF_FIXTURES) + "/game/scenes/scene_0.json");
  const std::string title((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  struct Case {
    std::string from, to, says;
  };
  const Case cases[] = {
      {R"({"name": "scene_1", "behaviours": [{"type": "script_1", "privacyCanvas": "notice"}]},)",
       R"({"name": "scene_1"},)", "holds 0 controllers; it must hold one"},
      {R"("behaviours": [{"type": "script_1", "privacyCanvas": "notice"}])",
       R"("behaviours": [{"type": "script_1", "privacyCanvas": "notice"}, {"type": "script_1"}])",
       "holds 2 controllers; it must hold one"},
      {R"("art": "btn_play.svg")", R"("art": "btn_gone.svg")", "no art file \"btn_gone.svg\""},
      {R"("name": "rate_us")", R"("name": "rateUs")", "script_1 needs an object named \"rate_us\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    const auto dir = loaf::testing::processTempDir() / ("runner_check_" + std::to_string(&c - cases));
    std::filesystem::create_directories(dir / "scenes");
    std::filesystem::create_directory_symlink(LOAF_SOURCE_ASSETS "/art", dir / "art");
    std::filesystem::create_directory_symlink(LOAF_SOURCE_ASSETS "/sound", dir / "sound");
    std::filesystem::create_directory_symlink(LOAF_SOURCE_ASSETS "/panels", dir / "panels");
    std::string text = title;
    const auto at = text.find(c.from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, c.from.size(), c.to);
    std::ofstream(dir / "scenes" / "scene_0.json") << text;
    const Outcome r = loaf("--headless --until-time 1", dir.string());
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("scene_0.json: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
  }
}

// A gate panel without its behaviour: the scene check and the first load both refuse it, by name.
TEST(Runner, ABrokenPanelIsAFaultBeforeAnyoneNeedsIt) {
  const auto dir = loaf::testing::processTempDir() / "runner_panel";
  std::filesystem::create_directories(dir / "panels");
  for (const char* folder : {"scenes", "art", "sound"})
    std::filesystem::create_directory_symlink(std::string(LOAF_SOURCE_ASSETS) + "/" + folder, dir / folder);
  std::ofstream(dir / "panels" / "gate_not_yet.json") << R"({"objects": [{"name": "gateNotYet"}]})";
  std::filesystem::copy_file(std::string(LOAF_SOURCE_ASSETS) + "/panels/home_screen_hint.json",
                             dir / "panels" / "home_screen_hint.json");
  std::ofstream(dir / "panels" / "parental_gate.json")
      << R"({"objects": [{"name": "parentalGate", "ui": true}]})";
  for (const char* mode : {"--check-scenes", "--headless --until-time 1"}) {
    const Outcome r = loaf(mode, dir.string());
    EXPECT_EQ(r.status, 2) << mode << "\n" << r.out;
    EXPECT_NE(r.out.find("panels/parental_gate.json: holds no ParentalGate"), std::string::npos)
        << mode << "\n"
        << r.out;
  }
}

TEST(Runner, AFailedLoadDuringPlayEndsTheRunWithTheFile) {
  const std::string script = writeTemp("load.txt", "load 9\nwait 0.1\n");
  const Outcome r = loaf("--headless --script " + script);
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find("scene_9.json"), std::string::npos) << r.out;
}

TEST(Runner, DumpAndTheMonkey) {
  const std::string script = writeTemp("dump.txt", "wait 1\ndump play\ndump notice\n");
  const Outcome r = loaf("--headless --script " + script);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(
      r.out.find(
          "1.000 0 dump play pos 0 -1.61037 0 rot 0 scale 1 1 1 color 1 1 1 1 order 3 active on button on"),
      std::string::npos)
      << r.out;
  EXPECT_NE(
      r.out.find("dump notice pos 0 0 0 rot 0 scale 1 1 1 color 1 1 1 1 order 100 active off button none"),
      std::string::npos)
      << r.out;
  // Bashing the screen never breaks anything.
  const Outcome m = loaf("--headless --monkey 3000 --seed 3");
  EXPECT_EQ(m.status, 0) << m.out;
}

}  // namespace
