// The shell's data folder and its own files are readable by the person alone, whether they are
// made now or were left more open by an earlier version.

#include "core/private_files.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "biometric/biometric_store.hpp"
#include "core/approved_folders.hpp"
#include "core/data_dirs.hpp"
#include "temp_dir.hpp"

namespace zeku::testing {
namespace {

namespace fs = std::filesystem;

mode_t mode_of(const fs::path& path) {
  struct stat info;
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

class PrivateFiles : public ::testing::Test {
 protected:
  // The usual umask, which leaves new folders 0755 and files 0644.
  void SetUp() override { saved_ = ::umask(022); }
  void TearDown() override { ::umask(saved_); }

  TempDir temp;
  fs::path data = temp / "share" / "app.zeku.desktop";

 private:
  mode_t saved_ = 0;
};

TEST_F(PrivateFiles, TheFilesTheShellWritesAreMadePrivate) {
  ASSERT_TRUE(approve_folder(data / approved_folders_file, temp.path().string()));
  EXPECT_EQ(mode_of(data), 0700u);
  EXPECT_EQ(mode_of(data / approved_folders_file), 0600u);
  // The parents are the person's own folders, made as usual.
  EXPECT_EQ(mode_of(temp / "share"), 0755u);
}

TEST_F(PrivateFiles, FilesAndTheFolderLeftOpenEarlierAreNarrowedWhenRewritten) {
  fs::create_directories(data);
  ::chmod(data.c_str(), 0755);
  write_text(data / approved_folders_file, "[]");
  write_text(data / biometric_file, R"({"vault": "x", "app-pin": "y"})");
  ::chmod((data / approved_folders_file).c_str(), 0644);
  ::chmod((data / biometric_file).c_str(), 0666);

  ASSERT_TRUE(approve_folder(data / approved_folders_file, temp.path().string()));
  ASSERT_TRUE(forget_biometric_slot(data / biometric_file, "vault"));
  EXPECT_EQ(mode_of(data), 0700u);
  EXPECT_EQ(mode_of(data / approved_folders_file), 0600u);
  EXPECT_EQ(mode_of(data / biometric_file), 0600u);
}

TEST_F(PrivateFiles, StartUpNarrowsWhatIsThereAndFollowsNoLink) {
  fs::create_directories(data);
  ::chmod(data.c_str(), 0755);
  write_text(data / approved_folders_file, "[]");
  ::chmod((data / approved_folders_file).c_str(), 0644);
  const fs::path elsewhere = temp / "elsewhere.json";
  write_text(elsewhere, "{}");
  ::chmod(elsewhere.c_str(), 0644);
  fs::create_symlink(elsewhere, data / biometric_file);

  ASSERT_TRUE(secure_private_folder(data, {approved_folders_file, biometric_file}));
  EXPECT_EQ(mode_of(data), 0700u);
  EXPECT_EQ(mode_of(data / approved_folders_file), 0600u);
  EXPECT_EQ(mode_of(elsewhere), 0644u);

  // A fresh start makes the folder private from the beginning.
  const fs::path fresh = temp / "fresh" / "app.zeku.desktop";
  ASSERT_TRUE(secure_private_folder(fresh, {approved_folders_file}));
  EXPECT_EQ(mode_of(fresh), 0700u);

  // A link where the folder should be is refused, its target left as it was.
  fs::create_directories(temp / "target");
  ::chmod((temp / "target").c_str(), 0755);
  fs::create_directory_symlink(temp / "target", temp / "linked");
  EXPECT_FALSE(secure_private_folder(temp / "linked", {}));
  EXPECT_EQ(mode_of(temp / "target"), 0755u);
}

}  // namespace
}  // namespace zeku::testing
