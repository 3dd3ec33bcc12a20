// The approved-folder list and the two commands that use it.

#include "core/approved_folders.hpp"

#include <gtest/gtest.h>

#include "fake_host.hpp"

namespace zeku::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Each test gets a fresh Harness, whose data folder does not exist until a test writes the list or
// approves a folder.
class ApprovedFolders : public ::testing::Test {
 protected:
  // The list's file name is fixed here; the error texts below name the same file.
  fs::path list_file() const { return harness.data_dir() / "backup-folders.json"; }
  void write_list(std::string_view contents) {
    fs::create_directories(harness.data_dir());
    write_text(list_file(), contents);
  }
  fs::path make_folder(std::string_view name) {
    const fs::path folder = harness.temp / name;
    fs::create_directories(folder);
    return folder;
  }
  // True when the harness's file scope now allows the path, the effect that allow_folder and a
  // successful pick must have.
  bool scope_allows(const fs::path& path) const { return harness.scope.locate(path.string()).ok(); }

  Harness harness;
};

TEST_F(ApprovedFolders, MissingFileIsAnEmptyList) {
  auto folders = load_approved_folders(list_file());
  ASSERT_TRUE(folders) << folders.error();
  EXPECT_TRUE(folders->empty());
}

TEST_F(ApprovedFolders, ContentThatIsNotAnArrayOfStringsFails) {
  // Covers empty text, non-JSON, an object, a bare string, a number in the array, a nested array
  // and null; all give one message.
  for (const char* contents : {"", "not json", "{\"a\": \"/x\"}", "\"/x\"", "[\"/x\", 3]", "[[\"/x\"]]", "[null]"}) {
    write_list(contents);
    auto folders = load_approved_folders(list_file());
    ASSERT_FALSE(folders) << contents;
    EXPECT_EQ(folders.error(), "invalid backup-folders.json: expected a JSON array of strings") << contents;
  }
}

TEST_F(ApprovedFolders, UnreadableFileFailsWithTheSystemMessageAndIsNeverOverwritten) {
  // A directory where the file should be fails to read even for root.
  fs::create_directories(list_file());
  auto folders = load_approved_folders(list_file());
  ASSERT_FALSE(folders);
  // The error is the system's message for the failed read, with no file name prefixed.
  EXPECT_EQ(folders.error(), "Is a directory");

  auto approved = approve_folder(list_file(), make_folder("a").string());
  ASSERT_FALSE(approved);
  EXPECT_EQ(approved.error(), "Is a directory");
  // The failed approval leaves the directory in place; nothing is written over an unreadable list.
  EXPECT_TRUE(fs::is_directory(list_file()));
}

TEST_F(ApprovedFolders, ApprovingKeepsTheListSortedWithoutDuplicatesAndCreatesTheDataFolder) {
  // Five approvals with two duplicates end as three sorted entries, and the missing data folder is
  // created on the first one.
  ASSERT_FALSE(fs::exists(harness.data_dir()));
  for (const char* folder : {"/srv/b", "/srv/a", "/srv/b", "/srv/c", "/srv/a"}) {
    ASSERT_TRUE(approve_folder(list_file(), folder));
  }
  EXPECT_EQ(json::parse(read_text(list_file())), json({"/srv/a", "/srv/b", "/srv/c"}));
  auto folders = load_approved_folders(list_file());
  ASSERT_TRUE(folders);
  EXPECT_EQ(*folders, (std::vector<std::string>{"/srv/a", "/srv/b", "/srv/c"}));
}

TEST_F(ApprovedFolders, ApprovingRewritesAnUnsortedFileSorted) {
  // The file on disk holds a duplicate and is out of order; one approval rewrites it deduplicated
  // and sorted.
  write_list(R"(["/z", "/m", "/z"])");
  ASSERT_TRUE(approve_folder(list_file(), "/a"));
  EXPECT_EQ(json::parse(read_text(list_file())), json({"/a", "/m", "/z"}));
}

TEST_F(ApprovedFolders, PickingAFolderApprovesItsResolvedPathAndAllowsIt) {
  const fs::path real = make_folder("real");
  // The picker answers with the link, but both the answer and the list hold the resolved real
  // folder.
  fs::create_directory_symlink(real, harness.temp / "link");
  harness.host.next_choice = (harness.temp / "link").string();

  auto answer = harness.call("pick_backup_folder", {{"title", "Folder for Zeku copies"}});
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer.value(), json(real.string()));
  ASSERT_EQ(harness.host.path_requests.size(), 1u);
  EXPECT_EQ(harness.host.path_requests[0].title, "Folder for Zeku copies");
  EXPECT_TRUE(harness.host.path_requests[0].directory);
  EXPECT_EQ(json::parse(read_text(list_file())), json({real.string()}));
  // The folder itself is approved and allowed, so any path beneath it is allowed too.
  EXPECT_TRUE(scope_allows(real / "sub" / "file.txt"));
}

TEST_F(ApprovedFolders, CancellingThePickerAnswersNullAndLeavesTheFileUntouched) {
  // No choice makes the fake picker cancel.
  harness.host.next_choice.reset();
  auto answer = harness.call("pick_backup_folder", {{"title", "t"}});
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->is_null());
  EXPECT_FALSE(fs::exists(list_file()));

  // A cancelled pick does not rewrite the file either, not even to normalize its layout.
  write_list("[\"/kept\"]\n");
  ASSERT_TRUE(harness.call("pick_backup_folder", {{"title", "t"}}));
  EXPECT_EQ(read_text(list_file()), "[\"/kept\"]\n");
}

TEST_F(ApprovedFolders, PickingFailsWithoutTouchingAnUnreadableList) {
  // The list is invalid, so the pick fails before the chosen folder is approved or allowed, and
  // the file keeps its bytes.
  write_list("[\"/kept\", 1]");
  harness.host.next_choice = make_folder("chosen").string();
  auto answer = harness.call("pick_backup_folder", {{"title", "t"}});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "invalid backup-folders.json: expected a JSON array of strings");
  EXPECT_EQ(read_text(list_file()), "[\"/kept\", 1]");
  EXPECT_FALSE(scope_allows(harness.temp / "chosen"));
}

TEST_F(ApprovedFolders, PickingAChoiceThatVanishedFailsWithTheSystemMessage) {
  // The chosen path never existed, so resolving it fails with the system message.
  harness.host.next_choice = (harness.temp / "gone").string();
  auto answer = harness.call("pick_backup_folder", {{"title", "t"}});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "No such file or directory");
}

TEST_F(ApprovedFolders, AllowFolderAllowsAnApprovedFolderDirectlyOrThroughALink) {
  const fs::path real = make_folder("real");
  fs::create_directory_symlink(real, harness.temp / "link");
  ASSERT_TRUE(approve_folder(list_file(), real.string()));

  for (const fs::path& named : {real, harness.temp / "link"}) {
    Harness fresh_scope_run;  // a new process: nothing allowed yet
    fs::create_directories(fresh_scope_run.data_dir());
    // The new harness reads the list written by the outer one, standing in for a list kept from an
    // earlier run.
    fs::copy_file(list_file(), fresh_scope_run.data_dir() / "backup-folders.json");
    // Before allow_folder nothing under the approved folder is allowed.
    EXPECT_FALSE(fresh_scope_run.scope.locate((real / "x").string()));

    auto answer = fresh_scope_run.call("allow_folder", {{"path", named.string()}});
    ASSERT_TRUE(answer) << named << ": " << answer.error();
    EXPECT_TRUE(answer->is_null());
    // Both the real path and the link resolve to the approved entry, and allowing it covers paths
    // at any depth beneath.
    EXPECT_TRUE(fresh_scope_run.scope.locate((real / "deeper" / "x").string())) << named;
  }
}

TEST_F(ApprovedFolders, AllowFolderRefusals) {
  const fs::path approved = make_folder("approved");
  const fs::path other = make_folder("other");
  ASSERT_TRUE(approve_folder(list_file(), approved.string()));

  // Each path is refused with its own message: one never approved, and one that does not exist.
  struct Case {
    fs::path path;
    std::string error;
  } cases[] = {
      {other, "folder was not approved by the native picker"},
      {harness.temp / "missing", "No such file or directory"},
  };
  // Created only after approve_folder, so the child exists but was never approved itself.
  fs::create_directories(approved / "child");
  for (const Case& c : cases) {
    auto answer = harness.call("allow_folder", {{"path", c.path.string()}});
    ASSERT_FALSE(answer) << c.path;
    EXPECT_EQ(answer.error(), c.error) << c.path;
  }
  // A sub-folder of an approved folder is not itself approved.
  auto child = harness.call("allow_folder", {{"path", (approved / "child").string()}});
  ASSERT_FALSE(child);
  EXPECT_EQ(child.error(), "folder was not approved by the native picker");
  // No refusal leaves anything allowed in the scope.
  EXPECT_TRUE(harness.scope.allowed().empty());
}

TEST_F(ApprovedFolders, AllowFolderFailsWhenTheApprovedFolderNoLongerExists) {
  const fs::path folder = make_folder("was-here");
  ASSERT_TRUE(approve_folder(list_file(), folder.string()));
  // The entry stays in the list, but resolving the removed folder fails.
  fs::remove(folder);
  auto answer = harness.call("allow_folder", {{"path", folder.string()}});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "No such file or directory");
}

TEST_F(ApprovedFolders, AllowFolderFailsWithTheReadErrorOfTheList) {
  const fs::path folder = make_folder("f");
  // A directory in place of the list makes the read fail, and that error is the answer.
  fs::create_directories(list_file());
  auto answer = harness.call("allow_folder", {{"path", folder.string()}});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "Is a directory");
}

}  // namespace
}  // namespace zeku::testing
