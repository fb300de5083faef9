// The preference file under crashes: the game is killed (SIGKILL) at random moments while it writes the
// same preference over and over; every time, what is on disk reads back whole, holding a value it wrote.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/services/pref_store.hpp"
#include "temp_dir.hpp"

extern char** environ;

namespace loaf {
namespace {

// While the game runs, its file is only looked at, never opened as a store (a store tidies up after
// killed writes, which would be the live game's own).
int peekValue(const std::string& prefs) {
  std::ifstream in(prefs);
  const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  return doc.is_object() && doc.contains("IsRated") && doc["IsRated"].is_number_integer()
             ? doc["IsRated"].get<int>()
             : 0;
}

int storedValue(const std::string& prefs, std::string* warning = nullptr) {
  std::string said;
  const FilePrefStore store(prefs, [&said](const std::string& m) { said = m; });
  if (warning) *warning = said;
  return store.getInt("IsRated", 0);
}

TEST(PrefsUnderCrashes, AKilledWriteLeavesTheOldOrTheNewValueNeverGarbage) {
  const testing::TempDir dir("loaf_kill");
  const std::string prefs = (dir / "prefs.json").string();
  const std::string script = (dir / "writes.txt").string();
  constexpr int kRounds = 200;
  constexpr int kWrites = 2000;
  std::mt19937 rng(20261223);
  int previous = 0;
  int killedWhileWriting = 0;
  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Round r writes r*10000+1, r*10000+2, ...: what is on disk says which round wrote it, and how far.
    {
      std::ofstream out(script, std::ios::trunc);
      for (int i = 1; i <= kWrites; ++i) out << "pref IsRated " << round * 10000 + i << "\n";
    }
    const std::string binary = LOAF_BINARY;
    const char* argv[] = {binary.c_str(), "--headless",   "--prefs", prefs.c_str(),
                          "--script",     script.c_str(), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, binary.c_str(), &quiet, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&quiet);
    // Once the game is in its loop of writes (however slowly it started), kill it at a random moment.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (peekValue(prefs) <= round * 10000 && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(rng)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    killedWhileWriting += WIFSIGNALED(status);

    // What the next start of the game finds: a whole file holding a value some write of this round (or
    // the one before) put there.
    std::string warning;
    const int value = storedValue(prefs, &warning);
    EXPECT_EQ(warning, "") << "the file did not read back whole";
    EXPECT_GE(value, previous);
    EXPECT_GT(value, round * 10000);
    EXPECT_LE(value, round * 10000 + kWrites);
    previous = value;
  }
  // Nearly every round must really have died mid-loop for this to say anything.
  EXPECT_GT(killedWhileWriting, kRounds * 9 / 10);
}

}  // namespace
}  // namespace loaf
