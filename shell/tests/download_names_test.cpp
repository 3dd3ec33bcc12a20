/*
 * Tests the download naming and placing functions. safe_download_name turns a suggested name into
 * one plain file name, and numbered_download_name makes " (n)" copies. place_download moves a
 * staged file from one open folder into another, and save_new_download writes contents into a
 * folder opened by open_download_folder. is_backup_download_name filters names of backup files.
 * The fixtures work through directory descriptors, plant symbolic links and regular files at the
 * wanted names, and check that the next free numbered name is taken while link targets and older
 * files keep their contents.
 */
#include "core/download_names.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/unique_fd.hpp"
#include "temp_dir.hpp"

namespace zeku {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

// Everything up to the last slash or backslash is dropped, and leading dots and spaces and
// trailing spaces are removed. Control characters such as newline, DEL and 0x01 vanish, and a name
// that ends up empty or ".." becomes "download". Non-ASCII letters are kept.
TEST(DownloadNames, KeepOnlyAPlainFileName) {
  const std::pair<std::string, std::string> cases[] = {
      {"zeku-backup-manual-2026-12-15-10-00-00.zeku", "zeku-backup-manual-2026-12-15-10-00-00.zeku"},
      {"zeku-key-Рабочее-пространство.zekukey", "zeku-key-Рабочее-пространство.zekukey"},
      {"../../.bashrc", "bashrc"},
      {"/etc/passwd", "passwd"},
      {"..\\..\\evil.exe", "evil.exe"},
      {"..", "download"},
      {"", "download"},
      {"  . hidden ", "hidden"},
      {std::string("a\nb\x7f\x01.txt"), "ab.txt"},
  };
  for (const auto& [suggested, saved] : cases) EXPECT_EQ(safe_download_name(suggested), saved) << suggested;
}

// 200 three-byte signs make a 600-byte stem. The result is 254 bytes: 249 bytes of stem (83 whole
// signs) plus the 5 of ".zeku". A 250-byte stem would end inside the 84th sign, so the cut falls
// back to 249.
TEST(DownloadNames, LongNamesAreCutOnACharacterBoundaryAndKeepTheirExtension) {
  std::string stem;
  for (int i = 0; i < 200; ++i) stem += "€";  // three bytes each
  const std::string name = safe_download_name(stem + ".zeku");
  EXPECT_EQ(name.size(), 254u);  // 250 bytes of stem would split a sign
  EXPECT_EQ(name.substr(name.size() - 5), ".zeku");
  EXPECT_EQ(name.substr(0, 249), stem.substr(0, 249));
}

// Number 0 leaves the name as it is. Any other number puts " (n)" before the last extension, or at
// the end when there is no extension.
TEST(DownloadNames, NumberedCopiesKeepTheExtension) {
  EXPECT_EQ(numbered_download_name("fresh.zekukey", 0), "fresh.zekukey");
  EXPECT_EQ(numbered_download_name("zeku-vault.zekuvault", 2), "zeku-vault (2).zekuvault");
  EXPECT_EQ(numbered_download_name("notes", 1), "notes (1)");
  // A name at the length limit still gets its number, by giving up some of its stem.
  const std::string longest(250, 'a');
  const std::string copy = numbered_download_name(longest + ".zeku", 1);
  EXPECT_EQ(copy.size(), 255u);
  EXPECT_EQ(copy.substr(copy.size() - 9), " (1).zeku");
}

// Fixture with staging and Downloads folders in a temporary tree and an outside file holding
// "precious", which is the target the link tests plant.
class PlaceDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(temp / "staging");
    fs::create_directories(temp / "Downloads");
    write_text(outside, "precious");
  }
  // Every opened descriptor is kept in folders_, so the returned int stays valid for the rest of
  // the test.
  int open_folder(const char* name) {
    folders_.emplace_back(::open((temp / name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folders_.back().get();
  }
  SysResult<std::string> place(const std::string& contents, std::string_view wanted) {
    // count_ gives each staged file a new name, so several place calls in one test never collide
    // in staging.
    const std::string staged = "staged-" + std::to_string(++count_);
    write_text(temp / "staging" / staged, contents);
    auto placed = place_download(open_folder("staging"), staged, open_folder("Downloads"), wanted);
    // After success the staged entry must be gone, because the file was moved rather than copied.
    // symlink_status also notices a leftover link.
    if (placed) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(temp / "staging" / staged)));
    }
    return placed;
  }

  TempDir temp;
  fs::path downloads = temp / "Downloads";
  fs::path outside = temp / "outside.txt";

 private:
  std::vector<UniqueFd> folders_;
  int count_ = 0;
};

// trap.zeku links to an existing file, "trap (1).zeku" is a dangling link, and "trap (2).zeku" is
// a regular file. All three count as taken, so the download lands at "trap (3).zeku". The link
// target keeps its text, nothing is created at the dangling link's target, and the older file is
// untouched.
TEST_F(PlaceDownload, ALinkAtTheNameIsATakenNameAndNeverWrittenThrough) {
  fs::create_symlink(outside, downloads / "trap.zeku");                  // to an existing file
  fs::create_symlink(temp / "planted.txt", downloads / "trap (1).zeku");  // dangling
  write_text(downloads / "trap (2).zeku", "older");

  auto placed = place("payload", "trap.zeku");
  ASSERT_TRUE(placed) << placed.error();
  EXPECT_EQ(placed.value(), "trap (3).zeku");
  EXPECT_EQ(read_text(downloads / "trap (3).zeku"), "payload");
  EXPECT_EQ(read_text(outside), "precious");
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp / "planted.txt")));
  EXPECT_TRUE(fs::is_symlink(downloads / "trap.zeku"));
  EXPECT_EQ(read_text(downloads / "trap (2).zeku"), "older");
}

// A staging folder in /dev/shm usually sits on another file system from the default temporary
// folder, so the file cannot simply be renamed. The contents must arrive in a new "trap (1).zeku"
// rather than through the link at trap.zeku, and the staged file must be removed afterwards.
TEST(PlaceDownloadAcrossFileSystems, IsCopiedIntoANewFileAndNeverThroughALink) {
  TempDir staging("/dev/shm");
  TempDir target;
  struct stat a, b;
  ASSERT_EQ(::stat(staging.path().c_str(), &a), 0);
  ASSERT_EQ(::stat(target.path().c_str(), &b), 0);
  // Equal st_dev means one file system, where this cross-device case cannot be reached.
  if (a.st_dev == b.st_dev) GTEST_SKIP() << "both folders are on one file system here";
  write_text(staging / "staged", "payload");
  write_text(target / "outside.txt", "precious");
  fs::create_symlink(target / "outside.txt", target / "trap.zeku");
  UniqueFd from(::open(staging.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  UniqueFd to(::open(target.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  auto placed = place_download(from.get(), "staged", to.get(), "trap.zeku");
  ASSERT_TRUE(placed) << placed.error();
  EXPECT_EQ(placed.value(), "trap (1).zeku");
  EXPECT_EQ(read_text(target / "trap (1).zeku"), "payload");
  EXPECT_EQ(read_text(target / "outside.txt"), "precious");
  EXPECT_FALSE(fs::exists(staging / "staged"));
}

// A second placement under the same wanted name takes "(1)", and the first file keeps its
// contents.
TEST_F(PlaceDownload, AFreeNameIsUsedAsItIs) {
  auto placed = place("one", "backup.zeku");
  ASSERT_TRUE(placed) << placed.error();
  EXPECT_EQ(placed.value(), "backup.zeku");
  placed = place("two", "backup.zeku");
  ASSERT_TRUE(placed) << placed.error();
  EXPECT_EQ(placed.value(), "backup (1).zeku");
  EXPECT_EQ(read_text(downloads / "backup.zeku"), "one");
  EXPECT_EQ(read_text(downloads / "backup (1).zeku"), "two");
}

// Only plain names ending in ".zeku" with a stem that does not start with a dot are accepted, and
// non-ASCII stems are fine. Other extensions, a ".zeku" followed by more, hidden names, any slash,
// "..", control characters and the empty name are refused.
TEST(BackupDownloadNames, OnlyPlainNamesOfBackupFiles) {
  const std::pair<std::string, bool> cases[] = {
      {"zeku-backup-before-restore-2026-12-18-04-30-00.zeku", true},
      {"Резерв.zeku", true},
      {"zeku.desktop", false},
      {"backup.zeku.desktop", false},
      {".zeku", false},
      {".hidden.zeku", false},
      {"../backup.zeku", false},
      {"..", false},
      {"sub/backup.zeku", false},
      {"/tmp/backup.zeku", false},
      {std::string("a\nb.zeku"), false},
      {"", false},
  };
  for (const auto& [name, allowed] : cases) EXPECT_EQ(is_backup_download_name(name), allowed) << name;
}

// Fixture whose Downloads folder is under a home folder that does not exist at the start. Each
// save opens the folder again with open_download_folder and hands its descriptor to
// save_new_download.
class SaveNewDownload : public ::testing::Test {
 protected:
  void SetUp() override { write_text(outside, "precious"); }
  SysResult<std::string> save(std::string_view wanted, std::string_view contents) {
    auto folder = open_download_folder(downloads);
    // An open failure is passed on as its error number, which is how the ENOTDIR case below sees
    // it.
    if (!folder) return sys_error<std::string>(folder.error());
    return save_new_download(folder.value().get(), wanted, contents);
  }
  // directory_iterator gives no fixed order, so the names are sorted before they are compared.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(downloads)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }

  TempDir temp;
  fs::path downloads = temp / "home" / "Downloads";  // created by the first save
  fs::path outside = temp / "outside.txt";
};

// The second save under the same name gets "(1)" and the first file keeps its contents. The
// listing holds exactly the two names, so no temporary file is left behind.
TEST_F(SaveNewDownload, WritesTheContentsUnderTheNameAndLeavesNoTemporaryFile) {
  auto saved = save("backup.zeku", "{\"format\":1}");
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved.value(), "backup.zeku");
  EXPECT_EQ(read_text(downloads / "backup.zeku"), "{\"format\":1}");
  saved = save("backup.zeku", "second");
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved.value(), "backup (1).zeku");
  EXPECT_EQ(read_text(downloads / "backup.zeku"), "{\"format\":1}");
  EXPECT_EQ(names(), (std::vector<std::string>{"backup (1).zeku", "backup.zeku"}));
}

// As with place_download, a link to an existing file and a dangling link both count as taken
// names, so the save lands at "(2)". The link stays a link, its target keeps its text, and nothing
// appears at the dangling target.
TEST_F(SaveNewDownload, APlantedLinkAtTheNameGetsTheNextNameAndItsTargetStaysUntouched) {
  fs::create_directories(downloads);
  fs::create_symlink(outside, downloads / "backup.zeku");
  fs::create_symlink(temp / "planted.zeku", downloads / "backup (1).zeku");  // dangling
  auto saved = save("backup.zeku", "payload");
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved.value(), "backup (2).zeku");
  EXPECT_EQ(read_text(downloads / "backup (2).zeku"), "payload");
  EXPECT_EQ(read_text(outside), "precious");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(downloads / "backup.zeku")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp / "planted.zeku")));
}

// A regular file sits where the Downloads folder should be: opening it fails with ENOTDIR, and the
// file is neither replaced nor written.
TEST_F(SaveNewDownload, ADownloadsFolderThatCannotBeOpenedIsAnError) {
  fs::create_directories(downloads.parent_path());
  write_text(downloads, "not a folder");
  auto saved = save("backup.zeku", "payload");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), ENOTDIR);
  EXPECT_EQ(read_text(downloads), "not a folder");
}

}  // namespace
}  // namespace zeku
