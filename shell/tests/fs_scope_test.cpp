// The file-system scope: what resolves inside an allowed folder and what cannot get out.

#include "core/fs_scope.hpp"

#include <gtest/gtest.h>

#include "temp_dir.hpp"

namespace zeku::testing {
namespace {

namespace fs = std::filesystem;

class Scope : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(allowed / "sub");
    fs::create_directories(outside);
    write_text(allowed / "sub" / "note.md", "x");
    write_text(outside / "secret.txt", "s");
    fs::create_directory_symlink(outside, allowed / "link-out");
    fs::create_symlink(outside / "secret.txt", allowed / "file-link-out");
    fs::create_symlink(outside / "not-yet.txt", allowed / "dangling-out");
    fs::create_directory_symlink(allowed / "sub", allowed / "link-in");
    scope.allow(allowed);
  }

  TempDir temp;
  fs::path allowed = temp / "allowed";
  fs::path outside = temp / "outside";
  FsScope scope;
};

TEST_F(Scope, NothingIsAllowedAtStart) {
  FsScope empty;
  auto resolved = empty.resolve((allowed / "sub" / "note.md").string());
  ASSERT_FALSE(resolved);
  EXPECT_EQ(resolved.error(), "path is outside the allowed folders: " + (allowed / "sub" / "note.md").string());
}

TEST_F(Scope, RefusesEveryWayOut) {
  struct Case {
    std::string path;
    std::string error;
  } cases[] = {
      {(outside / "secret.txt").string(), "path is outside the allowed folders: "},
      {temp.path().string(), "path is outside the allowed folders: "},
      {(allowed / ".." / "outside" / "secret.txt").string(), "path is outside the allowed folders: "},
      {(allowed / "sub" / ".." / ".." / "outside").string(), "path is outside the allowed folders: "},
      {(allowed / "new" / ".." / ".." / "outside" / "x").string(), "path is outside the allowed folders: "},
      {(allowed / "link-out" / "secret.txt").string(), "path is outside the allowed folders: "},
      {(allowed / "link-out" / "created-there.txt").string(), "path is outside the allowed folders: "},
      {(allowed / "file-link-out").string(), "path is outside the allowed folders: "},
      {(allowed.string() + "-sibling/x"), "path is outside the allowed folders: "},
      {"sub/note.md", "path is not absolute: "},
      {"", "path is not absolute: "},
      // Writing through a dangling link would create its target outside.
      {(allowed / "dangling-out").string(), "No such file or directory"},
  };
  fs::create_directories(allowed.string() + "-sibling");
  for (const Case& c : cases) {
    auto resolved = scope.resolve(c.path);
    ASSERT_FALSE(resolved) << c.path << " resolved to " << resolved.value();
    const std::string expected = c.error.back() == ' ' ? c.error + c.path : c.error;
    EXPECT_EQ(resolved.error(), expected) << c.path;
  }
}

TEST_F(Scope, AcceptsPathsInsideIncludingOnesThatDoNotExistYet) {
  struct Case {
    fs::path path;
    fs::path resolved;
  } cases[] = {
      {allowed, allowed},
      {allowed / "sub" / "note.md", allowed / "sub" / "note.md"},
      {allowed / "sub" / "new.md", allowed / "sub" / "new.md"},
      {allowed / "a" / "b" / "c.md", allowed / "a" / "b" / "c.md"},
      {allowed / "sub" / ".." / "sub" / "./note.md", allowed / "sub" / "note.md"},
      {allowed / "a" / ".." / "b.md", allowed / "b.md"},
      {allowed / "link-in" / "note.md", allowed / "sub" / "note.md"},
      {allowed / "link-in" / "fresh" / "x.md", allowed / "sub" / "fresh" / "x.md"},
      {fs::path(allowed.string() + "/sub/"), allowed / "sub"},
  };
  for (const Case& c : cases) {
    auto resolved = scope.resolve(c.path.string());
    ASSERT_TRUE(resolved) << c.path << ": " << resolved.error();
    EXPECT_EQ(resolved.value(), c.resolved) << c.path;
  }
}

TEST_F(Scope, AllowingTheTargetOfALinkDoesNotAllowItsNeighbours) {
  FsScope narrow;
  narrow.allow(allowed / "sub");
  EXPECT_TRUE(narrow.resolve((allowed / "link-in" / "note.md").string()));
  EXPECT_FALSE(narrow.resolve((allowed / "file-link-out").string()));
  EXPECT_FALSE(narrow.resolve((allowed / "other.md").string()));
}

}  // namespace
}  // namespace zeku::testing
