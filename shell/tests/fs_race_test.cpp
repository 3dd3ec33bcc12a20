// Another program swapping links inside an allowed folder while the page writes and removes
// there: nothing may be written or removed outside, however the swaps fall.

#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <iostream>
#include <thread>

#include <gtest/gtest.h>

#include "core/approved_folders.hpp"
#include "fake_host.hpp"

namespace zeku::testing {
namespace {

namespace fs = std::filesystem;

// RENAME_EXCHANGE swaps two names in one step, so a name is always either the real folder or
// the link, never missing.
constexpr unsigned kExchange = 1u << 1;

// Creates victim/deep in `folder` unless it is (by now) the link: never follows one itself.
void refill(const fs::path& folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return;
  ::mkdirat(dir, "victim", 0777);
  const int victim = ::openat(dir, "victim", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (victim >= 0) {
    ::mkdirat(victim, "deep", 0777);
    ::close(victim);
  }
  ::close(dir);
}

int exchange(const fs::path& a, const fs::path& b) {
  return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), kExchange));
}

struct Figures {
  int attempts = 0;
  int escapes = 0;
};

class Attack {
 public:
  explicit Attack(Harness& harness)
      : inside(harness.temp / "inside"), outside(harness.temp / "outside"), harness_(harness) {
    fs::create_directories(inside / "real" / "victim");
    fs::create_directories(outside / "victim");
    write_text(outside / "victim" / "keep.txt", "outside");
    // "d" is a real folder and "d.swap" a link out; the attacker keeps exchanging them. "plant"
    // comes and goes as a dangling link to a file that does not exist outside yet.
    fs::rename(inside / "real", inside / "d");
    fs::create_directory_symlink(outside, inside / "d.swap");
    fs::create_symlink(outside / "planted.txt", inside / "plant.swap");
    EXPECT_TRUE(approve_folder(harness.data_dir() / "backup-folders.json", inside.string()));
    EXPECT_TRUE(harness.call("allow_folder", {{"path", inside.string()}}));
  }

  Figures run(int attempts) {
    std::atomic<bool> stop{false};
    std::thread attacker([&] {
      while (!stop.load(std::memory_order_relaxed)) {
        exchange(inside / "d", inside / "d.swap");
        exchange(inside / "plant", inside / "plant.swap");
      }
    });
    Figures figures;
    for (; figures.attempts < attempts; ++figures.attempts) {
      // Put back what an earlier attempt removed, wherever the real folder is now.
      for (const char* name : {"d", "d.swap"}) refill(inside / name);
      (void)harness_.call("fs.write_text_file", {{"path", (inside / "d" / "pwned.txt").string()}, {"contents", "x"}});
      (void)harness_.call("fs.remove", {{"path", (inside / "d" / "victim").string()}, {"recursive", true}});
      (void)harness_.call("fs.write_text_file", {{"path", (inside / "plant").string()}, {"contents", "x"}});
      (void)harness_.call("fs.mkdir", {{"path", (inside / "d" / "made" / "deeper").string()}, {"recursive", true}});
      if (escaped()) {
        ++figures.escapes;
        restore_outside();
      }
    }
    stop = true;
    attacker.join();
    return figures;
  }

  const fs::path inside;
  const fs::path outside;

 private:
  bool escaped() const {
    std::error_code ec;
    return fs::exists(outside / "pwned.txt", ec) || fs::exists(outside / "planted.txt", ec) ||
           fs::exists(outside / "made", ec) || !fs::exists(outside / "victim" / "keep.txt", ec);
  }

  void restore_outside() const {
    for (const char* name : {"pwned.txt", "planted.txt", "made"}) fs::remove_all(outside / name);
    fs::create_directories(outside / "victim");
    write_text(outside / "victim" / "keep.txt", "outside");
  }

  Harness& harness_;
};

// The race is about names and links, not the disk: on a memory file system every save's fsync is
// free, so thousands of attempts take seconds.
fs::path scratch_base() {
  std::error_code ec;
  return fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

void race(ResolveMode mode, const char* name) {
  Harness harness(mode, scratch_base());
  Attack attack(harness);
  const Figures figures = attack.run(2000);
  std::cout << "[ race ] " << name << ": " << figures.attempts << " attempts, " << figures.escapes << " escapes\n";
  EXPECT_EQ(figures.escapes, 0);
}

TEST(FsRace, LinkSwapsNeverCarryAWriteOrARemovalOutside) { race(ResolveMode::automatic, "openat2"); }

TEST(FsRace, LinkSwapsNeverCarryAWriteOrARemovalOutsideWithoutOpenat2) {
  race(ResolveMode::component_walk, "component walk");
}

}  // namespace
}  // namespace zeku::testing
