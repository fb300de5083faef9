// The preference file under crashes: the game is killed (SIGKILL) at random moments while it writes the
// same preference over and over; every time, what is on disk reads back whole, holding a value it wrote.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "platform/services/pref_store.hpp"
#include "temp_dir.hpp"

extern char** environ;

namespace loaf {
namespace {

// The file's inode number, 0 while there is none.
ino_t inode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(PrefsUnderCrashes, AKilledWriteLeavesTheOldOrTheNewValueNeverGarbage) {
  const testing::TempDir dir("loaf_kill");
  const std::string prefs = (dir / "prefs.json").string();
  const std::string script = (dir / "writes.txt").string();
  constexpr int kWrites = 4000;
  {
    std::ofstream out(script);
    for (int i = 1; i <= kWrites; ++i) out << "pref IsRated " << i << "\n";
  }
  std::mt19937 rng(20261223);
  int last = 0;
  int killedMidRun = 0;
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string binary = LOAF_BINARY;
    const char* argv[] = {binary.c_str(), "--headless",   "--prefs", prefs.c_str(),
                          "--script",     script.c_str(), nullptr};
    const ino_t before = inode(prefs);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, binary.c_str(), &quiet, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&quiet);
    // The kill comes at a random moment once the game is writing: each write renames a new file into
    // place. (How long the game takes to start differs from build to build and machine to machine; a
    // sanitized build can take longer than the whole window below.)
    int status = 0;
    bool ended = false;
    for (int waited = 0; waited < 10000 && !ended && inode(prefs) == before; ++waited) {
      ended = ::waitpid(pid, &status, WNOHANG) == pid;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const int delay = std::uniform_int_distribution<int>(0, 80000)(rng);
    if (!ended) {
      std::this_thread::sleep_for(std::chrono::microseconds(delay));
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    killedMidRun += WIFSIGNALED(status);

    // What the next start of the game finds.
    std::string warning;
    const FilePrefStore store(prefs, [&warning](const std::string& m) { warning = m; });
    EXPECT_EQ(warning, "") << "the file did not read back whole";
    const int value = store.getInt("IsRated", 0);
    EXPECT_GE(value, 0);
    EXPECT_LE(value, kWrites);
    last = value;
  }
  // Most rounds must really have died while writing for this to say anything.
  EXPECT_GT(killedMidRun, 150);
  EXPECT_GT(last, 0);
}

}  // namespace
}  // namespace loaf
