// The fs.* commands as the page calls them: refused until a folder is allowed, then confined.

#include <gtest/gtest.h>

#include "core/approved_folders.hpp"
#include "fake_host.hpp"

namespace zeku::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class FsFacility : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder);
    ASSERT_TRUE(approve_folder(harness.data_dir() / "backup-folders.json", folder.string()));
  }
  void allow() { ASSERT_TRUE(harness.call("allow_folder", {{"path", folder.string()}})); }
  std::string in(std::string_view name) const { return (folder / name).string(); }

  Harness harness;
  fs::path folder = harness.temp / "backups";
};

TEST_F(FsFacility, EveryOperationIsRefusedBeforeTheFolderIsAllowed) {
  write_text(folder / "a.txt", "a");
  const std::string path = in("a.txt");
  const std::pair<const char*, json> calls[] = {
      {"fs.read_dir", {{"path", folder.string()}}},
      {"fs.read_text_file", {{"path", path}}},
      {"fs.write_text_file", {{"path", path}, {"contents", "b"}}},
      {"fs.exists", {{"path", path}}},
      {"fs.remove", {{"path", path}}},
      {"fs.mkdir", {{"path", in("d")}}},
  };
  for (const auto& [cmd, args] : calls) {
    auto answer = harness.call(cmd, args);
    ASSERT_FALSE(answer) << cmd;
    EXPECT_EQ(answer.error(), "path is outside the allowed folders: " + args["path"].get<std::string>()) << cmd;
  }
  EXPECT_EQ(read_text(folder / "a.txt"), "a");
  EXPECT_FALSE(fs::exists(folder / "d"));
}

TEST_F(FsFacility, WritesReadsListsAndRemovesInsideTheAllowedFolder) {
  allow();
  ASSERT_TRUE(harness.call("fs.mkdir", {{"path", in("notes/active")}, {"recursive", true}}));
  ASSERT_TRUE(harness.call("fs.write_text_file", {{"path", in("notes/active/a.md")}, {"contents", "héllo"}}));
  fs::create_symlink(folder / "notes", folder / "notes-link");

  auto text = harness.call("fs.read_text_file", {{"path", in("notes/active/a.md")}});
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(text.value(), "héllo");
  EXPECT_EQ(harness.call("fs.exists", {{"path", in("notes/active/a.md")}}).value(), true);
  EXPECT_EQ(harness.call("fs.exists", {{"path", in("notes/none.md")}}).value(), false);

  auto listing = harness.call("fs.read_dir", {{"path", folder.string()}});
  ASSERT_TRUE(listing) << listing.error();
  json sorted = listing.value();
  std::sort(sorted.begin(), sorted.end(), [](const json& a, const json& b) { return a["name"] < b["name"]; });
  EXPECT_EQ(sorted, json::parse(R"([
    {"name": "notes", "isDirectory": true, "isFile": false, "isSymlink": false},
    {"name": "notes-link", "isDirectory": false, "isFile": false, "isSymlink": true}
  ])"));

  auto not_empty = harness.call("fs.remove", {{"path", in("notes")}});
  ASSERT_FALSE(not_empty);
  EXPECT_EQ(not_empty.error(), "Directory not empty");
  ASSERT_TRUE(harness.call("fs.remove", {{"path", in("notes")}, {"recursive", true}}));
  EXPECT_FALSE(fs::exists(folder / "notes"));
}

TEST_F(FsFacility, SystemErrorsComeBackAsTheirMessages) {
  allow();
  write_text(folder / "bytes.bin", std::string("\xff\xfe", 2));
  fs::create_directory(folder / "existing");
  struct Case {
    const char* cmd;
    json args;
    std::string error;
  } cases[] = {
      {"fs.read_text_file", {{"path", in("missing.txt")}}, "No such file or directory"},
      {"fs.read_text_file", {{"path", in("bytes.bin")}}, "file is not UTF-8 text: " + in("bytes.bin")},
      {"fs.write_text_file", {{"path", in("no/such/dir.txt")}, {"contents", ""}}, "No such file or directory"},
      {"fs.read_dir", {{"path", in("missing")}}, "No such file or directory"},
      {"fs.remove", {{"path", in("missing")}}, "No such file or directory"},
      {"fs.mkdir", {{"path", in("existing")}}, "File exists"},
      {"fs.mkdir", {{"path", in("a/b")}}, "No such file or directory"},
      {"fs.write_text_file", {{"path", in("x.txt")}}, "missing argument contents"},
  };
  for (const Case& c : cases) {
    auto answer = harness.call(c.cmd, c.args);
    ASSERT_FALSE(answer) << c.cmd << " " << c.args;
    EXPECT_EQ(answer.error(), c.error) << c.cmd << " " << c.args;
  }
}

TEST_F(FsFacility, ALinkInsideCannotCarryAWriteOut) {
  allow();
  const fs::path outside = harness.temp / "outside";
  fs::create_directories(outside);
  fs::create_directory_symlink(outside, folder / "escape");
  auto answer = harness.call("fs.write_text_file", {{"path", in("escape/pwned.txt")}, {"contents", "x"}});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "path is outside the allowed folders: " + in("escape/pwned.txt"));
  EXPECT_FALSE(fs::exists(outside / "pwned.txt"));
}

}  // namespace
}  // namespace zeku::testing
