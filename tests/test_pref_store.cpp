#include "platform/services/pref_store.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

TEST_F(FilePrefs, MissingFoldersAreCreatedOnWrite) {
  path = dir / "a" / "b" / "prefs.json";
  FilePrefStore prefs = open();
  prefs.setInt("IsRated", 1);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(onDisk(), nlohmann::json({{"IsRated", 1}}));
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

  FilePrefStore prefs = open();
  EXPECT_FALSE(prefs.hasKey("IsRated"));
  EXPECT_EQ(prefs.getInt("IsRated", 42), 42);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find(path.string()), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find(c.problem), std::string::npos) << warnings[0];

  prefs.setInt("IsRated", 1);
  EXPECT_EQ(warnings.size(), 1u);
  EXPECT_EQ(onDisk(), nlohmann::json({{"IsRated", 1}}));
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

}  // namespace
}  // namespace loaf
