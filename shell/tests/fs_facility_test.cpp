// The fs.* commands as the page calls them: refused until a folder is allowed, then confined.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include <gtest/gtest.h>

#include "commands/dispatcher.hpp"
#include "core/approved_folders.hpp"
#include "core/unique_fd.hpp"
#include "fake_host.hpp"

namespace zeku::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Fixture that creates the backups folder and records it as approved in backup-folders.json under
// the data folder. allow() then asks allow_folder for it through the command channel.
class FsFacility : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder);
    // Approval on disk alone does not open access: the next test shows every fs.* call refused
    // until allow() runs.
    ASSERT_TRUE(approve_folder(harness.data_dir() / "backup-folders.json", folder.string()));
  }
  void allow() { ASSERT_TRUE(harness.call("allow_folder", {{"path", folder.string()}})); }
  std::string in(std::string_view name) const { return (folder / name).string(); }

  Harness harness;
  fs::path folder = harness.temp / "backups";
};

// Each operation is refused with its path in the message, including the ones that would change the
// disk, and afterwards the file and the folder are unchanged.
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

// A recursive mkdir makes nested folders, and the text comes back unchanged with a non-ASCII
// letter. read_dir lists only the top level and reports a link as a symlink with isDirectory
// false, even when it points at a folder; entries come in no fixed order, so they are sorted. A
// plain remove of a non-empty folder fails, and a recursive one succeeds.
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
  EXPECT_EQ(listing.value()["skipped"], 0);
  json sorted = listing.value()["entries"];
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

// Failures from the system come back as their bare message without the path, while the facility's
// own checks (text that is not UTF-8, a missing argument) name the file or argument. mkdir without
// recursive does not create the missing parent.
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

// A link anywhere in the path, as the last part or as a folder along the way, makes every
// operation fail with the link message. The checks afterwards show nothing outside was written,
// created or removed.
TEST_F(FsFacility, LinksAreNeverFollowed) {
  allow();
  const fs::path outside = harness.temp / "outside";
  fs::create_directories(outside / "tree");
  write_text(outside / "secret.txt", "s");
  fs::create_directory_symlink(outside, folder / "escape");
  fs::create_symlink(outside / "secret.txt", folder / "secret-link");
  struct Case {
    const char* cmd;
    json args;
  } cases[] = {
      {"fs.write_text_file", {{"path", in("escape/pwned.txt")}, {"contents", "x"}}},
      {"fs.write_text_file", {{"path", in("secret-link")}, {"contents", "x"}}},
      {"fs.read_text_file", {{"path", in("secret-link")}}},
      {"fs.read_dir", {{"path", in("escape")}}},
      {"fs.mkdir", {{"path", in("escape/made")}, {"recursive", true}}},
      {"fs.remove", {{"path", in("escape/tree")}, {"recursive", true}}},
  };
  for (const Case& c : cases) {
    auto answer = harness.call(c.cmd, c.args);
    ASSERT_FALSE(answer) << c.cmd << " " << c.args;
    EXPECT_EQ(answer.error(), "path leads through a symbolic link: " + c.args["path"].get<std::string>()) << c.cmd;
  }
  EXPECT_FALSE(fs::exists(outside / "pwned.txt"));
  EXPECT_FALSE(fs::exists(outside / "made"));
  EXPECT_TRUE(fs::exists(outside / "tree"));
  EXPECT_EQ(read_text(outside / "secret.txt"), "s");
}

// Removing a link, plain or recursive, removes only the link, whether it points at a folder
// outside, a file outside or a folder inside the allowed one.
TEST_F(FsFacility, RemovingALinkRemovesTheLinkAndNeverItsTarget) {
  allow();
  const fs::path outside = harness.temp / "outside";
  fs::create_directories(outside / "tree" / "deeper");
  write_text(outside / "tree" / "deeper" / "kept.txt", "k");
  write_text(outside / "file.txt", "f");
  fs::create_directories(folder / "inner");
  write_text(folder / "inner" / "own.txt", "o");
  const std::pair<std::string, fs::path> links[] = {
      {"tree-link", outside / "tree"}, {"file-link", outside / "file.txt"}, {"inner-link", folder / "inner"}};
  for (bool recursive : {false, true}) {
    for (const auto& [name, target] : links) {
      fs::create_symlink(target, folder / name);
      ASSERT_TRUE(harness.call("fs.remove", {{"path", in(name)}, {"recursive", recursive}})) << name;
      EXPECT_FALSE(fs::is_symlink(folder / name)) << name;
    }
  }
  // A folder removed recursively takes the links inside it, not what they point at.
  fs::create_directories(folder / "holder");
  fs::create_directory_symlink(outside / "tree", folder / "holder" / "tree-link");
  ASSERT_TRUE(harness.call("fs.remove", {{"path", in("holder")}, {"recursive", true}}));
  EXPECT_FALSE(fs::exists(folder / "holder"));
  EXPECT_EQ(read_text(outside / "tree" / "deeper" / "kept.txt"), "k");
  EXPECT_EQ(read_text(outside / "file.txt"), "f");
  EXPECT_EQ(read_text(folder / "inner" / "own.txt"), "o");
}

// Even a recursive remove of the allowed folder itself is refused, and the folder still exists
// afterwards. Writing to it as if it were a file fails with "Is a directory".
TEST_F(FsFacility, TheAllowedFolderItselfStays) {
  allow();
  auto answer = harness.call("fs.remove", {{"path", folder.string()}, {"recursive", true}});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "an allowed folder cannot be removed itself: " + folder.string());
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(harness.call("fs.exists", {{"path", folder.string()}}).value(), true);
  EXPECT_EQ(harness.call("fs.write_text_file", {{"path", folder.string()}, {"contents", ""}}).error(),
            "Is a directory");
}

// A 100000-byte file is replaced by 3 bytes, so the write replaces the whole file rather than
// overwriting its start. The 0600 permissions stay, and the folder holds only a.txt, so no
// temporary file is left.
TEST_F(FsFacility, ASaveReplacesTheWholeFileAndLeavesNothingBehind) {
  allow();
  write_text(folder / "a.txt", std::string(100000, 'o'));
  fs::permissions(folder / "a.txt", fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(harness.call("fs.write_text_file", {{"path", in("a.txt")}, {"contents", "new"}}));
  EXPECT_EQ(read_text(folder / "a.txt"), "new");
  // Masking with perms::all drops the bits that are not permissions before the comparison.
  EXPECT_EQ(fs::status(folder / "a.txt").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"a.txt"});
  fs::create_directory(folder / "dir");
  EXPECT_EQ(harness.call("fs.write_text_file", {{"path", in("dir")}, {"contents", "x"}}).error(), "Is a directory");
}

// Names that are not valid UTF-8 are left out and counted in skipped. A name that only contains
// backslash-x text is valid and is listed as it is, so a left-out name never turns into a listed
// one that leads to another file. dump would throw on invalid UTF-8, so a clean dump shows no bad
// name got into the answer.
TEST_F(FsFacility, NamesThatAreNotUtf8AreLeftOutAndCounted) {
  allow();
  write_text(folder / "caf\xe9.md", "latin-1");             // Latin-1 "café"
  write_text(folder / "bad-\xff\xfe-\xd0\x96.md", "bad");   // two stray bytes, then a valid "Ж"
  write_text(folder / "bad-\\xFF\\xFE-\xd0\x96.md", "real");  // what an escape of the name above would read
  write_text(folder / "plain.md", "plain");
  auto listing = harness.call("fs.read_dir", {{"path", folder.string()}});
  ASSERT_TRUE(listing) << listing.error();
  EXPECT_EQ(listing.value()["skipped"], 2);
  std::vector<std::string> names;
  for (const json& entry : listing.value()["entries"]) names.push_back(entry["name"]);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"bad-\\xFF\\xFE-\xd0\x96.md", "plain.md"}));
  // Every listed name leads back to the file that carries it.
  for (const std::string& name : names) {
    auto read = harness.call("fs.read_text_file", {{"path", in(name)}});
    ASSERT_TRUE(read) << name << ": " << read.error();
    EXPECT_EQ(read.value(), read_text(folder / name)) << name;
  }
  EXPECT_NO_THROW((void)listing.value().dump());
}

// A socket bound at `path`, kept while the result lives.
UniqueFd bound_socket(const fs::path& path) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.string().copy(address.sun_path, sizeof address.sun_path - 1);
  EXPECT_EQ(::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  return fd;
}

// A FIFO and a socket are both refused as not regular files, and the read must not wait on the
// FIFO. Listing shows both entries, exists finds the FIFO, read_dir on it fails with "Not a
// directory", and remove deletes it.
TEST_F(FsFacility, OnlyRegularFilesAreReadAndAFifoNeverHoldsTheWorker) {
  allow();
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  const UniqueFd socket = bound_socket(folder / "socket");
  for (const char* name : {"pipe", "socket"}) {
    // The worker runs on this thread in the test host: a read that waits for a writer would
    // never come back, so it runs aside and is given a writer should it still wait.
    auto answer = std::async(std::launch::async, [&] { return harness.call("fs.read_text_file", {{"path", in(name)}}); });
    // A read stuck opening the FIFO is let go by opening its write end. The writer is closed at
    // the end of this block, so the read then sees end of file and get() can return.
    if (answer.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      UniqueFd writer(::open((folder / name).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
      ADD_FAILURE() << name << ": the read waited for a writer";
    }
    auto read = answer.get();
    ASSERT_FALSE(read) << name;
    EXPECT_EQ(read.error(), "not a regular file: " + in(name)) << name;
  }
  // Listing, testing and removing such entries still work; only their contents are off limits.
  auto listing = harness.call("fs.read_dir", {{"path", folder.string()}});
  ASSERT_TRUE(listing) << listing.error();
  EXPECT_EQ(listing.value()["entries"].size(), 2u);
  EXPECT_EQ(harness.call("fs.exists", {{"path", in("pipe")}}).value(), true);
  EXPECT_EQ(harness.call("fs.read_dir", {{"path", in("pipe")}}).error(), "Not a directory");
  ASSERT_TRUE(harness.call("fs.remove", {{"path", in("pipe")}}));
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "pipe")));
}

// With hold_workers set, dispatch parks the read and queues one delayed step of
// file_work_patience_ms. pass_time runs that step, which rejects with the timeout text. Releasing
// the worker afterwards runs the read and its completion, but answers keeps one entry, because a
// Responder answers only once.
TEST_F(FsFacility, FileWorkThatNeverEndsStillGetsAnAnswer) {
  allow();
  write_text(folder / "a.txt", "a");
  harness.host.hold_workers = true;
  std::vector<Outcome<json>> answers;
  dispatch(harness.context(), {{"cmd", "fs.read_text_file"}, {"args", {{"path", in("a.txt")}}}},
           Responder([&answers](Outcome<json> outcome) { answers.push_back(std::move(outcome)); }));
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(harness.host.delays, std::vector<unsigned>{file_work_patience_ms});
  harness.host.pass_time();
  // The worker's late result goes nowhere.
  harness.host.release_workers();
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_FALSE(answers[0]);
  EXPECT_EQ(answers[0].error(), "the file work did not finish within 30 s");
}

TEST_F(FsFacility, APathWithANulByteIsRefused) {
  allow();
  // The length 18 keeps the NUL and the traversal after it; built from a C string, the path would
  // end at the NUL.
  const std::string path = in("a.txt") + std::string("\0/../../etc/passwd", 18);
  // Each command, and allow_folder below, refuses the path by naming the NUL byte.
  for (const char* cmd : {"fs.read_text_file", "fs.exists", "fs.remove", "fs.read_dir"}) {
    auto answer = harness.call(cmd, {{"path", path}});
    ASSERT_FALSE(answer) << cmd;
    EXPECT_EQ(answer.error(), "argument path contains a NUL byte") << cmd;
  }
  EXPECT_EQ(harness.call("allow_folder", {{"path", folder.string() + std::string("\0x", 2)}}).error(),
            "argument path contains a NUL byte");
}

}  // namespace
}  // namespace zeku::testing
