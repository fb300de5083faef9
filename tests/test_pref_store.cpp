#include "platform/services/pref_store.hpp"

#include "temp_dir.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace loaf {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(LOAF_FIXTURES) / "prefs";

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test gets a fresh folder, and a store writing to prefs.json inside it.
class FilePrefs : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "loaf_prefs_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    path = dir / "prefs.json";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  FilePrefStore open() {
    return FilePrefStore(path.string(), [this](const std::string& m) { warnings.push_back(m); });
  }

  // The file on disk, which must be a JSON object.
  nlohmann::json onDisk() const {
    nlohmann::json doc = nlohmann::json::parse(slurp(path));
    EXPECT_TRUE(doc.is_object());
    return doc;
  }

  fs::path dir;
  fs::path path;
  std::vector<std::string> warnings;
};

TEST(MemoryPrefs, AbsentKeysGiveTheFallback) {
  MemoryPrefStore prefs;
  EXPECT_FALSE(prefs.hasKey("IsRated"));
  EXPECT_EQ(prefs.getInt("IsRated", 5), 5);
  prefs.setInt("IsRated", 0);
  EXPECT_TRUE(prefs.hasKey("IsRated"));
  EXPECT_EQ(prefs.getInt("IsRated", 5), 0);
}

TEST_F(FilePrefs, ValuesSurviveIntoANewStore) {
  {
    FilePrefStore prefs = open();
    prefs.setInt("IsRated", 1);
    prefs.setInt("Lowest", INT_MIN);
    prefs.setInt("Highest", INT_MAX);
    prefs.setInt("IsRated", 2);  // the later value wins
  }
  FilePrefStore again = open();
  EXPECT_EQ(again.getInt("IsRated"), 2);
  EXPECT_EQ(again.getInt("Lowest"), INT_MIN);
  EXPECT_EQ(again.getInt("Highest"), INT_MAX);
  EXPECT_FALSE(again.hasKey("Other"));
  EXPECT_EQ(again.getInt("Other", -3), -3);
  EXPECT_TRUE(warnings.empty());
  EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
}

TEST_F(FilePrefs, EveryChangeIsOnDiskAtOnce) {
  FilePrefStore prefs = open();
  prefs.setInt("IsRated", 1);
  EXPECT_EQ(onDisk(), nlohmann::json({{"IsRated", 1}}));
  prefs.setInt("LastScene", 4);
  EXPECT_EQ(onDisk(), nlohmann::json({{"IsRated", 1}, {"LastScene", 4}}));
}

TEST_F(FilePrefs, AMissingFileIsAnEmptyStoreWithoutWarning) {
  FilePrefStore prefs = open();
  EXPECT_FALSE(prefs.hasKey("IsRated"));
  EXPECT_EQ(prefs.getInt("IsRated", 9), 9);
  EXPECT_TRUE(warnings.empty());
}

// The store makes no folders: a folder that is not there (gone since the start, say) is a failed save,
// said once, and the value is kept for the run.
TEST_F(FilePrefs, AMissingFolderIsNotMadeAndTheSaveFails) {
  path = dir / "a" / "b" / "prefs.json";
  FilePrefStore prefs = open();
  prefs.setInt("IsRated", 1);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("could not save (the folder " + (dir / "a" / "b").string()), std::string::npos)
      << warnings[0];
  EXPECT_FALSE(fs::exists(dir / "a"));
  EXPECT_EQ(prefs.getInt("IsRated"), 1);
}

struct CorruptCase {
  const char* name;
  const char* fixture;  // copied into place; nullptr: an empty folder stands there instead
  const char* problem;  // part of the warning
};
void PrintTo(const CorruptCase& c, std::ostream* os) {
  *os << c.name;
}

class CorruptPrefs : public FilePrefs, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptPrefs, StartFromDefaultsWithOneWarningAndAreReplacedOnWrite) {
  const CorruptCase& c = GetParam();
  if (c.fixture)
    fs::copy_file(kFixtures / c.fixture, path);
  else
    fs::create_directory(path);

  const std::string before = c.fixture ? slurp(path) : "";
  FilePrefStore prefs = open();
  EXPECT_FALSE(prefs.hasKey("IsRated"));
  EXPECT_EQ(prefs.getInt("IsRated", 42), 42);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find(path.string()), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find(c.problem), std::string::npos) << warnings[0];
  if (c.fixture) {
    EXPECT_EQ(slurp(path), before) << "untouched until the game saves";
  }

  prefs.setInt("IsRated", 1);
  EXPECT_EQ(warnings.size(), 1u);
  EXPECT_EQ(onDisk(), nlohmann::json({{"IsRated", 1}}));
  // What the corrupt file held is kept aside, for whoever wants to look.
  if (c.fixture) {
    EXPECT_EQ(slurp(path.string() + ".corrupt"), before);
  }
  FilePrefStore again = open();
  EXPECT_EQ(again.getInt("IsRated"), 1);
  EXPECT_EQ(warnings.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CorruptPrefs,
    ::testing::Values(CorruptCase{"garbage", "garbage.json", "not valid JSON at byte 2"},
                      CorruptCase{"truncated", "truncated.json", "not valid JSON at byte"},
                      CorruptCase{"array", "array.json", "not a JSON object"},
                      CorruptCase{"string_value", "string_value.json", "\"IsRated\" is not a number"},
                      CorruptCase{"float_value", "float_value.json", "\"IsRated\" is not an integer"},
                      CorruptCase{"huge_number", "huge_number.json", "\"IsRated\" is out of range"},
                      CorruptCase{"overflowing_number", "overflow.json", "too large"},
                      CorruptCase{"empty", "empty.json", "empty"}, CorruptCase{"folder", nullptr, "folder"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FilePrefs, AHalfWrittenTempFileFromACrashIsIgnored) {
  fs::copy_file(kFixtures / "good.json", path);
  const fs::path tmp = path.string() + ".tmp";
  fs::copy_file(kFixtures / "half_written.json.tmp", tmp);

  FilePrefStore prefs = open();
  EXPECT_EQ(prefs.getInt("IsRated"), 1);
  EXPECT_EQ(prefs.getInt("LastScene"), 7);
  EXPECT_TRUE(warnings.empty());

  prefs.setInt("IsRated", 0);
  EXPECT_FALSE(fs::exists(tmp));
  EXPECT_EQ(onDisk(), nlohmann::json({{"IsRated", 0}, {"LastScene", 7}}));
}

TEST_F(FilePrefs, AStaleTemporaryFromAKilledWriteIsRemovedWhenTheStoreOpens) {
  fs::copy_file(kFixtures / "good.json", path);
  const fs::path tmp = path.string() + ".tmp";
  fs::copy_file(kFixtures / "half_written.json.tmp", tmp);
  FilePrefStore prefs = open();
  EXPECT_FALSE(fs::exists(tmp));
  EXPECT_EQ(prefs.getInt("LastScene"), 7);
  EXPECT_TRUE(warnings.empty());
}

// What the store must do with a file it cannot read: warn once, play on with the values in memory, and
// leave the file exactly as it was, without a temporary beside it.
void playsOnWithoutWritingOver(const fs::path& path, const std::function<bool()>& untouched) {
  std::vector<std::string> warnings;
  FilePrefStore prefs(path.string(), [&](const std::string& m) { warnings.push_back(m); });
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find(path.string()), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("leaving the file as it is"), std::string::npos) << warnings[0];
  EXPECT_FALSE(prefs.hasKey("IsRated"));
  prefs.setInt("IsRated", 1);
  prefs.flush();
  EXPECT_EQ(prefs.getInt("IsRated"), 1);
  EXPECT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(untouched());
  EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
  EXPECT_FALSE(fs::exists(path.string() + ".corrupt"));
}

TEST_F(FilePrefs, APipeInTheFilesPlaceIsNeverWrittenOver) {
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  playsOnWithoutWritingOver(path, [this] { return fs::is_fifo(path); });
}

// A file the player may not read (mode 000). The tests may run as root, who reads anything; then the
// store is opened in a child process that has given up root for "nobody", so that opening the file
// really fails with "Permission denied", as it would for a player.
TEST_F(FilePrefs, AFileThatMayNotBeReadIsNeverWrittenOver) {
  const std::string held = R"({"IsRated": 1, "LastScene": 12})";
  std::ofstream(path) << held;
  fs::permissions(path, fs::perms::none);
  // "nobody" may write in the folder, so that only the store's own care keeps the file.
  fs::permissions(dir, fs::perms::all);
  // The child says 4 when, as "nobody", it cannot even reach the folder: a TMPDIR inside a private home.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(3);
    if (::access(dir.c_str(), W_OK | X_OK) != 0) std::_Exit(4);
    playsOnWithoutWritingOver(path, [] { return true; });
    std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 4) {
    GTEST_SKIP() << "the user nobody cannot reach " << dir << " (TMPDIR " << fs::temp_directory_path()
                 << " is not open to other users), so the file cannot be tried as a player other than root";
  }
  EXPECT_EQ(WEXITSTATUS(status), 0);
  fs::permissions(path, fs::perms::owner_read);
  EXPECT_EQ(slurp(path), held);
  EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
}

TEST_F(FilePrefs, AFailedWriteWarnsOnceAndKeepsTheValues) {
  // A plain file where the store's folder should be: nothing can be written, whoever runs this.
  std::ofstream(dir / "blocker") << "x";
  path = dir / "blocker" / "prefs.json";

  FilePrefStore prefs = open();
  EXPECT_TRUE(warnings.empty());
  prefs.setInt("IsRated", 1);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find(path.string()), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("Not a directory"), std::string::npos) << warnings[0];
  EXPECT_EQ(prefs.getInt("IsRated"), 1);

  prefs.setInt("LastScene", 3);  // still failing: already reported
  prefs.flush();
  EXPECT_EQ(warnings.size(), 1u);
  EXPECT_EQ(prefs.getInt("LastScene"), 3);

  // Once the way is clear, flush saves everything that was kept.
  fs::remove(dir / "blocker");
  fs::create_directory(dir / "blocker");
  prefs.flush();
  EXPECT_EQ(warnings.size(), 1u);
  EXPECT_EQ(onDisk(), nlohmann::json({{"IsRated", 1}, {"LastScene", 3}}));
}

TEST_F(FilePrefs, AFailureAfterASuccessfulSaveIsReportedAgain) {
  FilePrefStore prefs = open();
  prefs.setInt("IsRated", 1);
  fs::remove(path);
  fs::create_directory(path);
  std::ofstream(path / "keep") << "x";  // a full folder in the way is left alone
  prefs.setInt("IsRated", 2);
  EXPECT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(fs::exists(path / "keep"));
  EXPECT_EQ(prefs.getInt("IsRated"), 2);
}

// ---- Two copies of the game, hands, links: nobody's choice is lost ----------------------------------

TEST_F(FilePrefs, ASaveKeepsWhatAnotherCopyOrAHandWroteMeanwhile) {
  FilePrefStore first = open();
  FilePrefStore second = open();  // a second window, opened on the same file
  first.setInt("IsRated", 1);
  second.setInt("assistMode", 1);
  EXPECT_EQ(onDisk(), nlohmann::json({{"IsRated", 1}, {"assistMode", 1}}));
  // A grown-up turns the music off by hand while the game runs.
  std::ofstream(path) << R"({"IsRated": 1, "assistMode": 1, "music": 0})";
  first.setInt("soundEffects", 0);
  EXPECT_EQ(onDisk(), nlohmann::json({{"IsRated", 1}, {"assistMode", 1}, {"music", 0}, {"soundEffects", 0}}));
  // What the save found is what the game sees from then on.
  EXPECT_EQ(first.getInt("music", 1), 0);
  EXPECT_EQ(first.getInt("assistMode"), 1);
  EXPECT_TRUE(warnings.empty());
}

// Two processes saving their own key over and over at the same time: under the lock every save starts
// from the other's last one, so both keys end with their last values.
TEST_F(FilePrefs, SavesOfTwoProcessesAtOnceLoseNothing) {
  constexpr int kSaves = 300;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FilePrefStore mine(path.string(), nullptr);
    for (int i = 1; i <= kSaves; ++i) mine.setInt("child", i);
    std::_Exit(0);
  }
  FilePrefStore mine(path.string(), nullptr);
  for (int i = 1; i <= kSaves; ++i) mine.setInt("parent", i);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(onDisk(), nlohmann::json({{"child", kSaves}, {"parent", kSaves}}));
}

TEST_F(FilePrefs, AFileReachedThroughALinkIsWrittenWhereTheLinkLeads) {
  fs::create_directory(dir / "real");
  const fs::path real = dir / "real" / "prefs.json";
  std::ofstream(real) << R"({"music": 0})";
  fs::create_symlink(real, path);
  FilePrefStore prefs = open();
  EXPECT_EQ(prefs.getInt("music", 1), 0);
  prefs.setInt("IsRated", 1);
  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_EQ(nlohmann::json::parse(slurp(real)), nlohmann::json({{"IsRated", 1}, {"music", 0}}));
  EXPECT_FALSE(fs::exists(dir / "real" / "prefs.json.tmp"));
  // A link to a file not made yet: the file is made where it leads.
  fs::remove(path);
  fs::remove(real);
  fs::create_symlink(fs::path("real") / "prefs.json", path);
  FilePrefStore fresh = open();
  fresh.setInt("IsRated", 0);
  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_EQ(nlohmann::json::parse(slurp(real)), nlohmann::json({{"IsRated", 0}}));
  EXPECT_TRUE(warnings.empty());
}

TEST_F(FilePrefs, EveryCorruptFileIsKeptNoneOverwritten) {
  std::ofstream(path) << "first garbage";
  open().setInt("IsRated", 1);
  std::ofstream(path) << "second garbage";
  FilePrefStore again = open();
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[1].find("keeping the file as " + path.string() + ".corrupt.2"), std::string::npos)
      << warnings[1];
  again.setInt("IsRated", 1);
  EXPECT_EQ(slurp(path.string() + ".corrupt"), "first garbage");
  EXPECT_EQ(slurp(path.string() + ".corrupt.2"), "second garbage");
  EXPECT_EQ(onDisk(), nlohmann::json({{"IsRated", 1}}));
  // Broken by hand while the game runs: kept aside too, and said.
  std::ofstream(path) << "{";
  again.setInt("IsRated", 0);
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_NE(warnings[2].find("not valid JSON at byte 2; keeping the file as " + path.string() + ".corrupt.3"),
            std::string::npos)
      << warnings[2];
  EXPECT_EQ(slurp(path.string() + ".corrupt.3"), "{");
  EXPECT_EQ(onDisk(), nlohmann::json({{"IsRated", 0}}));
}

// Size and what a message may quote: a file is read up to a limit, and a key is quoted in short, its
// control characters escaped, so that no file can fill the screen or move the terminal's cursor.
TEST_F(FilePrefs, HugeFilesAndHostileKeysGiveShortPlainWarnings) {
  struct Case {
    std::string text;
    std::string says;
  };
  const Case cases[] = {
      {"{\"k\": \"" + std::string(2 << 20, 'x') + "\"}", ": is larger than 1 MB; starting from defaults"},
      {"{\"" + std::string(500000, 'k') + "\": true}",
       ": the value of \"" + std::string(60, 'k') + "\u2026\" is not a number"},
      {"{\"\\u001b[2J\\u001b]0;owned\\u0007\": 1.5}",
       ": the value of \"\\x1b[2J\\x1b]0;owned\\x07\" is not an integer"},
  };
  for (const Case& c : cases) {
    std::ofstream(path, std::ios::trunc) << c.text;
    warnings.clear();
    FilePrefStore prefs = open();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(c.says), std::string::npos) << warnings[0].substr(0, 200);
    EXPECT_LT(warnings[0].size(), 300u);
    EXPECT_FALSE(prefs.hasKey("k"));
    fs::remove(path.string() + ".corrupt");
  }
}

// ---- Where the window keeps them ------------------------------------------------------------------

TEST(UserPrefsFile, FollowsTheXdgRuleAndSaysWhenThereIsNoFolder) {
  const testing::TempDir dir("loaf_xdg");
  const std::string home = (dir / "home").string();
  fs::create_directory(home);
  const std::string data = (dir / "data").string();
  std::ofstream(dir / "plain") << "x";
  const std::string plain = (dir / "plain").string();
  struct Case {
    const char* name;
    const char* xdg;
    const char* home;
    std::string file;     // "" when there is none
    std::string problem;  // part of it, when there is none
  };
  const std::string inHome = home + "/.local/share/FieldToLoaf/field-to-loaf/prefs.json";
  const Case cases[] = {
      {"XDG_DATA_HOME", data.c_str(), home.c_str(), data + "/FieldToLoaf/field-to-loaf/prefs.json", ""},
      {"XDG_DATA_HOME empty: as if unset", "", home.c_str(), inHome, ""},
      {"XDG_DATA_HOME relative: ignored", "rel/data", home.c_str(), inHome, ""},
      {"no XDG_DATA_HOME", nullptr, home.c_str(), inHome, ""},
      {"neither", nullptr, nullptr, "", "neither XDG_DATA_HOME nor HOME names a folder"},
      {"an empty HOME", "", "", "", "neither XDG_DATA_HOME nor HOME names a folder"},
      {"a home that is a file", nullptr, plain.c_str(), "",
       "cannot make the folder " + plain + "/.local (Not a directory)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string problem;
    EXPECT_EQ(userPrefsFile(c.xdg, c.home, problem), c.file);
    if (c.file.empty()) {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    } else {
      EXPECT_TRUE(fs::is_directory(fs::path(c.file).parent_path()));
      EXPECT_EQ(fs::status(fs::path(c.file).parent_path()).permissions() & fs::perms::all,
                fs::perms::owner_all);
    }
  }
}

}  // namespace
}  // namespace loaf
