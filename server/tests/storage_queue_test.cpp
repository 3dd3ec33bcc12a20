/*
 * Tests the queue that stands between callers and storage: appends and catch-up reads are
 * committed on a writer thread through a WatchedStorage wrapper that counts commits and can hold
 * one, and results come back only through the Inbox, which the test drains itself. Each test holds
 * the first commit, queues more work behind it, releases it, waits for the queue to go idle and
 * then runs the inbox. Every answer is therefore recorded on the test thread, in the order the
 * queue handed it back.
 */
#include "storage_queue.hpp"

#include <gtest/gtest.h>

#include <future>

#include "sqlite_storage.hpp"
#include "temp_dir.hpp"
#include "watched_storage.hpp"

using namespace zeku::sync;

namespace {

struct StorageQueueTest : ::testing::Test {
  test_support::TempDir dir;
  std::unique_ptr<SqliteStorage> sqlite = SqliteStorage::open((dir.path() / "db").string()).value();
  test_support::WatchedStorage storage{*sqlite};
  test_support::Inbox inbox;
  // Declared after storage and inbox because members initialise in declaration order and the queue
  // needs both; the quota test rebuilds it with its own quota.
  std::unique_ptr<StorageQueue> queue = make(0);

  std::unique_ptr<StorageQueue> make(std::int64_t quota) {
    // The queue hands each result to this callback instead of running it, so nothing runs until a
    // test calls inbox.run().
    return std::make_unique<StorageQueue>(storage, quota, [this](std::function<void()> result) { inbox.post(std::move(result)); });
  }
  // What came back, in the order it came back: "doc:clock", "doc:refusal", "read:doc:latest".
  std::vector<std::string> answers;
  void append(const std::string& doc, std::string bytes) {
    queue->append(Append{"ns", doc, std::move(bytes)}, [this](const Append& entry, const Outcome<Clock>& clock) {
      answers.push_back(entry.doc + ":" + (clock.ok() ? std::to_string(clock.value()) : clock.error()));
    });
  }
  void read(const std::string& doc) {
    queue->catch_up("ns", doc, 0, kWholeJournal, [this, doc](Outcome<CatchUp> state) {
      // The answer records the clock the read reached and how many updates came back, so
      // "read:a:6/6" means six entries up to clock 6.
      answers.push_back("read:" + doc + ":" + std::to_string(state.value().clock) + "/" + std::to_string(state.value().updates.size()));
    });
  }
  /** Holds the next commit until the returned promise is kept. */
  std::promise<void> hold_next_commit(std::promise<void>& entered) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Only the first commit is held, because the shared flag turns false on the first call.
    // Setting entered tells the test the writer thread is inside that commit, and the writer then
    // blocks on the future until the promise returned below is kept.
    storage.before_append = [&entered, released, first = std::make_shared<bool>(true)] {
      if (!*first) return;
      *first = false;
      entered.set_value();
      released.wait();
    };
    // The caller must set this promise, or the writer thread stays blocked inside the first
    // commit.
    return release;
  }
};

}  // namespace

TEST_F(StorageQueueTest, AppendsQueuedDuringACommitShareTheNextOneAndReadsKeepTheirPlace) {
  std::promise<void> entered;
  std::promise<void> release = hold_next_commit(entered);
  append("a", "first");
  // Waiting here makes sure the first append is already inside its commit, so everything queued
  // next lines up behind it.
  entered.get_future().wait();
  // Queued while the first commit is held: the appends on each side of the read form two groups.
  for (int i = 0; i < 5; ++i) append("a", "x");
  read("a");
  for (int i = 0; i < 3; ++i) append("a", "y");
  release.set_value();
  queue->wait_idle();
  inbox.run();
  // Cleared before teardown because the hook still refers to entered, a local of this test.
  storage.before_append = nullptr;
  EXPECT_EQ(storage.append_calls(), 3) << "one commit for the first, one per group around the read";
  // The first append gets clock 1 and the five "x" get 2 to 6. The read sees all six entries, and
  // the "y" get 7 to 9, which shows the read ran between the two groups.
  EXPECT_EQ(answers, (std::vector<std::string>{"a:1", "a:2", "a:3", "a:4", "a:5", "a:6", "read:a:6/6", "a:7", "a:8", "a:9"}));
}

TEST_F(StorageQueueTest, NothingComesBackBeforeItsCommitReturns) {
  std::promise<void> entered;
  std::promise<void> release = hold_next_commit(entered);
  append("a", "held");
  entered.get_future().wait();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // No result has been posted while the commit is held.
  EXPECT_EQ(inbox.run(), 0u);
  release.set_value();
  queue->wait_idle();
  EXPECT_EQ(inbox.run(), 1u);
  EXPECT_EQ(storage.durable("ns", "a"), 1);
  storage.before_append = nullptr;
}

TEST_F(StorageQueueTest, TheQuotaCountsEntriesInQueueOrderAndRefusalsStoreNothing) {
  queue = make(10);
  std::promise<void> entered;
  std::promise<void> release = hold_next_commit(entered);
  append("a", "1234");
  entered.get_future().wait();
  append("a", "123456");  // exactly full
  append("b", "1");       // over, though alone it would fit a fresh namespace
  append("a", "");        // nothing more is fine
  release.set_value();
  queue->wait_idle();
  inbox.run();
  storage.before_append = nullptr;
  // Here 4 + 6 bytes reach the quota of 10, so "b" is refused, while the empty payload after it
  // still fits and gets clock 3.
  EXPECT_EQ(answers, (std::vector<std::string>{"a:1", "a:2", "b:account-full", "a:3"}));
  // Clock 0 shows the refused entry for b was never stored.
  EXPECT_EQ(sqlite->latest_clock("ns", "b").value(), 0);
}

TEST_F(StorageQueueTest, DestroyingTheQueueStoresEverythingStillQueued) {
  for (int i = 0; i < 200; ++i) append("a", std::string("e").append(std::to_string(i)));
  // Resetting runs the queue's destructor, and the check right after it shows all 200 appends were
  // committed by then.
  queue.reset();
  EXPECT_EQ(sqlite->latest_clock("ns", "a").value(), 200);
}
