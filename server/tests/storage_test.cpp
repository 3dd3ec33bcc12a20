/*
 * Tests SqliteStorage directly, with no queue in between. The fixture opens a fresh database file
 * in a temporary directory, and its append helper puts the payloads into one batch for a single
 * document and namespace and returns the clocks assigned. The tests cover per-document clocks,
 * catch-up reads from a cursor together with the journal's size, snapshot rules and the byte room
 * they are checked against, removal, reopening the same file, an unopenable path, and paging
 * catch-up by a byte budget.
 */
#include <gtest/gtest.h>

#include "sqlite_storage.hpp"
#include "temp_dir.hpp"

using namespace zeku::sync;

namespace {

struct StorageTest : ::testing::Test {
  test_support::TempDir dir;
  std::string path = (dir.path() / "db.sqlite3").string();
  // The path is kept as a field so SurvivesReopening can open the same file again after resetting
  // this pointer.
  std::unique_ptr<SqliteStorage> storage = SqliteStorage::open(path).value();

  std::vector<Clock> append(const std::string& doc, std::vector<std::string> payloads, const std::string& ns = "n") {
    std::vector<Append> batch;
    for (auto& payload : payloads) batch.push_back(Append{ns, doc, payload});
    return storage->append(batch).value();
  }
};

}  // namespace

TEST_F(StorageTest, ClocksRiseStrictlyPerDocumentAndNamespace) {
  EXPECT_EQ(append("a", {"1", "2"}), (std::vector<Clock>{1, 2}));
  EXPECT_EQ(append("b", {"x"}), (std::vector<Clock>{1}));
  EXPECT_EQ(append("a", {"3"}), (std::vector<Clock>{3}));
  // The same document name under namespace "m" starts its own clock at 1.
  EXPECT_EQ(append("a", {"other"}, "m"), (std::vector<Clock>{1}));
  EXPECT_EQ(storage->latest_clock("n", "a").value(), 3);
  // A document that was never written reports clock 0.
  EXPECT_EQ(storage->latest_clock("n", "none").value(), 0);
}

TEST_F(StorageTest, CatchUpReturnsWhatFollowsTheCursorAndTheWholeJournalSize) {
  append("a", {"one", "two", "three"});
  CatchUp all = storage->catch_up("n", "a", 0, kWholeJournal).value();
  EXPECT_EQ(all.clock, 3);
  EXPECT_EQ(all.updates, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(all.journal.count, 3);
  // 11 is 3 + 3 + 5 for "one", "two" and "three", so the journal size counts raw payload bytes.
  EXPECT_EQ(all.journal.bytes, 11);
  CatchUp later = storage->catch_up("n", "a", 2, kWholeJournal).value();
  EXPECT_EQ(later.updates, (std::vector<std::string>{"three"}));
  // The journal describes the whole document even when the cursor skips entries.
  EXPECT_EQ(later.journal.count, 3);
  CatchUp empty = storage->catch_up("n", "nothing", 0, kWholeJournal).value();
  EXPECT_EQ(empty.clock, 0);
  EXPECT_TRUE(empty.updates.empty());
}

TEST_F(StorageTest, SnapshotRules) {
  append("a", {"1", "2", "3", "4"});
  struct Case {
    Clock clock;
    SnapshotResult expected;
  };
  // 0 and beyond the latest are refused; then each snapshot must be newer than the current one.
  for (const Case& c : {Case{0, SnapshotResult::rejected}, Case{5, SnapshotResult::rejected}, Case{-1, SnapshotResult::rejected},
                        Case{2, SnapshotResult::accepted}, Case{2, SnapshotResult::rejected}, Case{1, SnapshotResult::rejected},
                        Case{3, SnapshotResult::accepted}}) {
    // Each snapshot's payload is "S" plus its clock, so the catch-up below shows which one was
    // kept; a room of INT64_MAX keeps size out of these cases.
    EXPECT_EQ(storage->snapshot("n", "a", c.clock, std::string("S").append(std::to_string(c.clock)), INT64_MAX).value(), c.expected) << c.clock;
  }
  // A document with no entries refuses even a snapshot at clock 1.
  EXPECT_EQ(storage->snapshot("n", "unknown", 1, "S", INT64_MAX).value(), SnapshotResult::rejected);
  // The snapshot replaces what it covers; later entries stay and the journal counts only them.
  CatchUp from_start = storage->catch_up("n", "a", 0, kWholeJournal).value();
  EXPECT_EQ(from_start.updates, (std::vector<std::string>{"S3", "4"}));
  // Only entry 4 remains after the snapshot at 3, hence a count of 1.
  EXPECT_EQ(from_start.journal.count, 1);
  EXPECT_EQ(storage->catch_up("n", "a", 3, kWholeJournal).value().updates, (std::vector<std::string>{"4"}));
  // Clocks go on from the latest, not from the snapshot.
  EXPECT_EQ(append("a", {"5"}), (std::vector<Clock>{5}));
}

TEST_F(StorageTest, SnapshotThatWouldGrowPastTheRoomIsRefused) {
  append("a", {"12345"});
  // With 5 bytes used and a room of 10, the 20-byte snapshot grows usage by 15 and is refused,
  // while the 15-byte one below grows it by exactly 10 and is accepted.
  EXPECT_EQ(storage->snapshot("n", "a", 1, std::string(20, 'x'), 10).value(), SnapshotResult::rejected);
  EXPECT_EQ(storage->snapshot("n", "a", 1, std::string(15, 'x'), 10).value(), SnapshotResult::accepted);
  // Usage is 15, not 20, because the snapshot replaced the 5-byte entry it covers.
  EXPECT_EQ(storage->used_bytes("n").value(), 15);
}

TEST_F(StorageTest, RemoveForgetsTheDocument) {
  append("a", {"1", "2"});
  append("b", {"1"});
  ASSERT_TRUE(storage->remove("n", "a").ok());
  EXPECT_EQ(storage->latest_clock("n", "a").value(), 0);
  // Only b's single byte is still counted in the namespace.
  EXPECT_EQ(storage->used_bytes("n").value(), 1);
}

TEST_F(StorageTest, SurvivesReopening) {
  append("a", {"1", "2"});
  // Resetting closes the database before the same file is opened again.
  storage.reset();
  storage = SqliteStorage::open(path).value();
  EXPECT_EQ(storage->catch_up("n", "a", 0, kWholeJournal).value().updates, (std::vector<std::string>{"1", "2"}));
  // The next clock after reopening is 3, so the clock sequence survives the reopen.
  EXPECT_EQ(append("a", {"3"}), (std::vector<Clock>{3}));
}

TEST(SqliteStorageOpen, UnusablePathIsAnError) {
  // New directories cannot be created under /proc, so opening fails and the error text is checked.
  auto opened = SqliteStorage::open("/proc/zeku-cannot-be-here/db.sqlite3");
  ASSERT_FALSE(opened.ok());
  EXPECT_NE(opened.error().find("cannot open"), std::string::npos);
}

TEST_F(StorageTest, CatchUpPagesHoldWhatFitsTheBudgetAndAtLeastOneEntry) {
  // Payloads of 3, 6 and 9 bytes are 4, 8 and 12 bytes of base64.
  append("a", {"abc", "abcdef", "abcdefghi", "xyz"});
  struct Case {
    Clock since;
    std::int64_t budget;
    std::vector<std::string> updates;
    Clock clock;
    bool more;
  };
  // The budget counts base64 sizes. From 0 with 12, 4 + 8 = 12 fits two entries, and with 11 only
  // the first 4 fits. From 2, 12 holds the 12-byte third entry alone, and 16 adds xyz's 4. From 1
  // with a budget of 1, the 8-byte entry still comes, alone.
  const std::vector<Case> cases = {
      {0, 12, {"abc", "abcdef"}, 2, true},
      {0, 11, {"abc"}, 1, true},
      {2, 12, {"abcdefghi"}, 3, true},
      {2, 16, {"abcdefghi", "xyz"}, 4, false},
      {1, 1, {"abcdef"}, 2, true},  // one entry even when it alone is over the budget
      {3, 1, {"xyz"}, 4, false},
      {4, 1, {}, 4, false},
  };
  for (const Case& c : cases) {
    CatchUp page = storage->catch_up("n", "a", c.since, c.budget).value();
    EXPECT_EQ(page.updates, c.updates) << c.since << "/" << c.budget;
    EXPECT_EQ(page.clock, c.clock) << c.since << "/" << c.budget;
    EXPECT_EQ(page.more, c.more) << c.since << "/" << c.budget;
    EXPECT_EQ(page.journal.count, c.more ? 0 : 4) << "the journal is described on the last page only";
  }
  // The snapshot opens the first page and counts against it; a page of only the snapshot has its clock.
  ASSERT_EQ(storage->snapshot("n", "a", 2, "SNAPSHOT", INT64_MAX).value(), SnapshotResult::accepted);
  // The 8-byte "SNAPSHOT" is 12 bytes of base64, filling the budget of 12 by itself, so the page
  // ends at the snapshot's clock 2 with more to come.
  CatchUp first = storage->catch_up("n", "a", 0, 12).value();
  EXPECT_EQ(first.updates, (std::vector<std::string>{"SNAPSHOT"}));
  EXPECT_EQ(first.clock, 2);
  EXPECT_TRUE(first.more);
  // Passing the page's clock as the next cursor resumes at entry 3, whose 12 bytes fill the page
  // again.
  CatchUp rest = storage->catch_up("n", "a", first.clock, 12).value();
  EXPECT_EQ(rest.updates, (std::vector<std::string>{"abcdefghi"}));
  EXPECT_EQ(rest.clock, 3);
  EXPECT_TRUE(rest.more);
}
