// The answer a test build's path dialog takes from a file in place of a person.

#include "core/scripted_path_answer.hpp"

#include <gtest/gtest.h>

#include "temp_dir.hpp"

namespace zeku::testing {
namespace {

namespace fs = std::filesystem;

TEST(ScriptedPathAnswer, TheFileGivesOneAnswerAndIsRemoved) {
  const std::tuple<std::string, std::optional<std::string>> cases[] = {
      {"/home/ana/Backups", "/home/ana/Backups"},
      {"/home/ana/Backups\n", "/home/ana/Backups"},
      // Only the final line break is the file's; anything else is the path's own.
      {"/home/ana/two\nlines\n\n", "/home/ana/two\nlines\n"},
      {" /spaced ", " /spaced "},
      {"", std::nullopt},
      {"\n", std::nullopt},
  };
  TempDir temp;
  const fs::path file = temp / "answer";
  for (const auto& [contents, expected] : cases) {
    write_text(file, contents);
    auto answer = take_path_answer(file);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer.value(), expected) << contents;
    EXPECT_FALSE(fs::exists(file)) << contents;
  }
}

TEST(ScriptedPathAnswer, AMissingFileIsACancel) {
  TempDir temp;
  auto answer = take_path_answer(temp / "never-written");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer.value(), std::nullopt);
}

TEST(ScriptedPathAnswer, AnUnreadableAnswerFailsWithTheSystemMessage) {
  TempDir temp;
  // A directory where the file should be fails to read even for root.
  fs::create_directories(temp / "answer");
  auto answer = take_path_answer(temp / "answer");
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "Is a directory");
  EXPECT_TRUE(fs::exists(temp / "answer"));
}

}  // namespace
}  // namespace zeku::testing
