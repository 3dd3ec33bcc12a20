// The file-system scope: which allowed folder a path falls in, and opening below a folder's
// descriptor without ever leaving it, with openat2 and with the component walk that stands in
// where the kernel lacks it.

#include "core/fs_scope.hpp"

#include <fcntl.h>

#include <gtest/gtest.h>

#include "temp_dir.hpp"

namespace zeku::testing {
namespace {

namespace fs = std::filesystem;

// Each test runs once per ResolveMode, and GetParam() passes that mode to opening the folder, to
// open_beneath and to the scope itself, so the openat2 path and the component walk must meet
// identical expectations.
class Scope : public ::testing::TestWithParam<ResolveMode> {
 protected:
  // Builds an allowed tree with one real file, three links leading outside (to a folder, to a
  // file, and to a file that does not exist yet) and one link leading back inside, then allows
  // only the tree's root.
  void SetUp() override {
    fs::create_directories(allowed / "sub");
    fs::create_directories(outside);
    write_text(allowed / "sub" / "note.md", "x");
    write_text(outside / "secret.txt", "s");
    fs::create_directory_symlink(outside, allowed / "link-out");
    fs::create_symlink(outside / "secret.txt", allowed / "file-link-out");
    fs::create_symlink(outside / "not-yet.txt", allowed / "dangling-out");
    fs::create_directory_symlink(allowed / "sub", allowed / "link-in");
    allow(scope, allowed);
  }

  // Stops the test with the error text if the folder cannot be opened; otherwise the opened handle
  // is moved into the target scope together with the folder's path.
  void allow(FsScope& target, const fs::path& folder) {
    auto opened = open_allowed_folder(folder, GetParam());
    ASSERT_TRUE(opened) << opened.error();
    target.allow(folder, std::move(opened).value());
  }

  // What opening `path` for reading gives: its contents, or the errno.
  std::string open_and_read(const std::string& path) {
    // Failures from locating come back as "refused: " plus the message, and failures from opening
    // as "errno N", so every outcome fits in one comparable string.
    auto located = scope.locate(path);
    if (!located) return "refused: " + located.error();
    // Opens relative to the descriptor kept for the located folder, not by the full path, so
    // whatever the folder's path names on disk now plays no part.
    auto fd = open_beneath(located->folder->get(), located->relative, O_RDONLY, 0, GetParam());
    if (!fd) return "errno " + std::to_string(fd.error());
    char buffer[16] = {};
    // A directory descriptor fails to read, which is reported as "directory"; a file gives at most
    // 15 bytes, leaving the buffer's last byte zero.
    const ssize_t got = ::read(fd.value().get(), buffer, sizeof buffer - 1);
    return got < 0 ? "directory" : std::string(buffer, static_cast<std::size_t>(got));
  }

  TempDir temp;
  fs::path allowed = temp / "allowed";
  fs::path outside = temp / "outside";
  // Members are built in declaration order: allowed and outside need temp, which comes first, and
  // scope exists before SetUp allows a folder in it.
  FsScope scope{GetParam()};
};

TEST_P(Scope, NothingIsAllowedAtStart) {
  // A default-built scope allows nothing, so even a path that exists on disk is refused with the
  // full path in the message.
  FsScope empty;
  auto located = empty.locate((allowed / "sub" / "note.md").string());
  ASSERT_FALSE(located);
  EXPECT_EQ(located.error(), "path is outside the allowed folders: " + (allowed / "sub" / "note.md").string());
}

TEST_P(Scope, LocatesPathsByTheirTextWithDotsApplied) {
  // Dots and repeated slashes are applied before matching: allowed/sub/../sub/./note.md gives
  // sub/note.md, while allowed/../outside is refused. The "-sibling" case shows a folder matches
  // by whole names, not by text prefix. The NUL case gives an explicit length of 5 so the string
  // keeps its embedded zero.
  struct Case {
    std::string path;
    std::string located;  // the names below the folder, or the refusal
  } cases[] = {
      {allowed.string(), ""},
      {allowed.string() + "/", ""},
      {(allowed / "sub" / "note.md").string(), "sub/note.md"},
      {(allowed / "a" / "b" / "c.md").string(), "a/b/c.md"},
      {(allowed / "sub" / ".." / "sub" / "./note.md").string(), "sub/note.md"},
      {allowed.string() + "//sub///note.md", "sub/note.md"},
      {(outside / "secret.txt").string(), "path is outside the allowed folders: " + (outside / "secret.txt").string()},
      {temp.path().string(), "path is outside the allowed folders: " + temp.path().string()},
      {(allowed / ".." / "outside").string(),
       "path is outside the allowed folders: " + (allowed / ".." / "outside").string()},
      {allowed.string() + "-sibling/x", "path is outside the allowed folders: " + allowed.string() + "-sibling/x"},
      {"sub/note.md", "path is not absolute: sub/note.md"},
      {"", "path is not absolute: "},
      {allowed.string() + std::string("/a\0/b", 5), "path contains a NUL byte"},
  };
  for (const Case& c : cases) {
    auto located = scope.locate(c.path);
    EXPECT_EQ(located ? located->relative.string() : located.error(), c.located) << c.path;
  }
}

TEST_P(Scope, OpensOnlyWhatLiesBelowWithoutFollowingAnyLink) {
  // Any link in the path ends in ELOOP, whether it leads out, dangles or leads back inside; a
  // missing folder gives ENOENT and a file used as a folder gives ENOTDIR.
  const std::string eloop = "errno " + std::to_string(ELOOP);
  const std::pair<fs::path, std::string> cases[] = {
      {allowed / "sub" / "note.md", "x"},
      {allowed / "sub", "directory"},
      {allowed / "link-out" / "secret.txt", eloop},
      {allowed / "file-link-out", eloop},
      {allowed / "dangling-out", eloop},
      // Links are never followed, even to somewhere inside.
      {allowed / "link-in" / "note.md", eloop},
      {allowed / "missing" / "x", "errno " + std::to_string(ENOENT)},
      {allowed / "sub" / "note.md" / "x", "errno " + std::to_string(ENOTDIR)},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(open_and_read(path.string()), expected) << path;
}

TEST_P(Scope, KeepsWorkingOnTheFolderItOpenedWhenItsPathIsSwappedForALink) {
  // The real folder is moved away and a link to outside takes its old path; opening still reaches
  // the moved note through the descriptor held since allow, and outside's secret.txt is not found
  // (ENOENT).
  fs::rename(allowed, temp / "moved");
  fs::create_directory_symlink(outside, allowed);
  EXPECT_EQ(open_and_read((allowed / "sub" / "note.md").string()), "x");
  EXPECT_EQ(open_and_read((allowed / "secret.txt").string()), "errno " + std::to_string(ENOENT));
}

TEST_P(Scope, AFolderCanOnlyBeAllowedThroughAPathFreeOfLinks) {
  // link-in is itself a link, so allowing it fails with the ELOOP message text.
  auto opened = open_allowed_folder(allowed / "link-in", GetParam());
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "Too many levels of symbolic links");
}

TEST_P(Scope, TheInnermostAllowedFolderAnswers) {
  // With both allowed and allowed/sub in the scope, a path under sub is answered relative to sub,
  // and allowed() lists the two folders outer first.
  allow(scope, allowed / "sub");
  auto located = scope.locate((allowed / "sub" / "note.md").string());
  ASSERT_TRUE(located) << located.error();
  EXPECT_EQ(located->relative, "note.md");
  EXPECT_EQ(scope.allowed(), (std::vector<fs::path>{allowed, allowed / "sub"}));
}

INSTANTIATE_TEST_SUITE_P(Resolve, Scope, ::testing::Values(ResolveMode::automatic, ResolveMode::component_walk),
                         [](const auto& info) {
                           return info.param == ResolveMode::automatic ? "Openat2" : "ComponentWalk";
                         });

// Expects the running kernel to offer openat2.
TEST(Openat2, IsAvailableOnThisKernel) { EXPECT_TRUE(openat2_available()); }

}  // namespace
}  // namespace zeku::testing
