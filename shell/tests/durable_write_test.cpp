// Saves: killed at any moment they leave the old or the new file, never a part; writers on
// several threads never trip over each other's temporary files.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "core/file_io.hpp"
#include "core/folder_files.hpp"
#include "core/private_files.hpp"
#include "temp_dir.hpp"

namespace zeku::testing {
namespace {

namespace fs = std::filesystem;

// A 256 KiB body makes each save long enough that a kill often lands in the middle of one.
constexpr std::size_t kBody = 256 * 1024;

// Generation `n`: a header naming it and a body of one letter, so a part of a file shows.
std::string generation(int n) { return "generation " + std::to_string(n) + "\n" + std::string(kBody, 'a' + n % 26); }

// True only when the text starts with "generation N" and a newline and equals generation(N)
// exactly. A file cut short keeps a good header but fails the comparison, and a text without a
// header or newline fails at once.
bool whole(const std::string& text) {
  const auto newline = text.find('\n');
  if (newline == std::string::npos || text.compare(0, 11, "generation ") != 0) return false;
  return text == generation(std::stoi(text.substr(11, newline - 11)));
}

using Save = std::function<bool(const fs::path& file, const std::string& contents)>;

struct Writer {
  const char* name;
  Save save;
};

// The two save paths are tested the same way: replace_private_file by path, and write_whole_file
// on a descriptor of the parent folder with the file's name and ResolveMode::automatic.
const Writer kWriters[] = {
    {"the shell's own files",
     [](const fs::path& file, const std::string& contents) { return replace_private_file(file, contents).ok(); }},
    {"the page's saves",
     [](const fs::path& file, const std::string& contents) {
       // The folder descriptor is opened for this one save and lives only until the lambda
       // returns.
       UniqueFd folder(::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
       return write_whole_file({folder.get(), file.filename(), ResolveMode::automatic}, contents).ok();
     }},
};

// The fixed seed 12345 repeats the same kill delays on every run. A child saves new generations
// without end, and the parent kills it after 0.5 to 15 ms; the file must then hold one whole
// generation. All 40 children must die by the signal, and at least one round must show a finished
// new save.
TEST(DurableWrite, AKillAtAnyMomentLeavesTheOldOrTheNewFile) {
  std::mt19937 random(12345);
  for (const Writer& writer : kWriters) {
    TempDir temp;
    const fs::path file = temp / "saved.json";
    ASSERT_TRUE(writer.save(file, generation(0)));
    int kills = 0;
    int seen_new = 0;
    for (int round = 0; round < 40; ++round) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        // The child never leaves this loop; only SIGKILL ends it, so no test code after it runs in
        // the child.
        for (int n = 1;; ++n) writer.save(file, generation(n));
      }
      ::usleep(std::uniform_int_distribution<useconds_t>(500, 15000)(random));
      ::kill(child, SIGKILL);
      int status = 0;
      ::waitpid(child, &status, 0);
      // Only deaths by a signal are counted, so a child that ended any other way makes the count
      // fall short of 40.
      kills += WIFSIGNALED(status) ? 1 : 0;
      const std::string text = read_text(file);
      ASSERT_TRUE(whole(text)) << writer.name << ": after kill " << round << " the file holds " << text.size()
                               << " bytes starting " << text.substr(0, 20);
      seen_new += text != generation(0) ? 1 : 0;
    }
    EXPECT_EQ(kills, 40) << writer.name;
    EXPECT_GT(seen_new, 0) << writer.name << ": the writer never got a save done";
  }
}

// Six threads each save 20 times to one file. Every save must succeed, the file must end as one
// whole generation, and only the file itself may remain in the folder, so no two saves shared a
// temporary name and none was left behind.
TEST(DurableWrite, WritersOnSeveralThreadsNeverShareATemporaryFile) {
  for (const Writer& writer : kWriters) {
    TempDir temp;
    const fs::path file = temp / "biometric.json";
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 1; t <= 6; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < 20; ++i) failures += writer.save(file, generation(t)) ? 0 : 1;
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0) << writer.name;
    EXPECT_TRUE(whole(read_text(file))) << writer.name;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(temp.path())) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"biometric.json"}) << writer.name;
  }
}

}  // namespace
}  // namespace zeku::testing
