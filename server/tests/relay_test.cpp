/*
 * Drives a Relay in-process against a real SqliteStorage wrapped in WatchedStorage, with a
 * StorageQueue that does storage work on its own thread and posts each result into an Inbox.
 * Messages enter through Relay::receive on the test thread. Their results reach peers only when
 * the test runs the inbox, so each test chooses when answers come back. FakePeer records every
 * delivered message and holds each "sent" callback until flush, which lets a test decide when a
 * socket's writes finish. The tests check that clocks rise by exactly one and that nothing is
 * handed over before its commit. They also cover catch-up paging, size and quota limits,
 * saturation and payload refusal.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <atomic>
#include <future>
#include <random>
#include <thread>

#include "base64.hpp"
#include "relay.hpp"
#include "sqlite_storage.hpp"
#include "storage_queue.hpp"
#include "temp_dir.hpp"
#include "payloads.hpp"
#include "watched_storage.hpp"

using namespace zeku::sync;
using nlohmann::json;
using test_support::framed;
using test_support::payload_of;

namespace {

struct FakePeer : Peer {
  std::vector<json> received;
  /** Called with every message as it is handed over. */
  std::function<void(const json&)> watch;
  /** What waits for everything delivered so far to leave: run by `flush`, as a socket's writes finish. */
  std::vector<std::function<void()>> unsent;
  // Each message is kept parsed. watch sees it at once, on whichever thread called deliver.
  void deliver(std::shared_ptr<const std::string> message) override {
    received.push_back(json::parse(*message));
    if (watch) watch(received.back());
  }
  // The callback is held rather than run, as if the socket's writes had not finished. Paging tests
  // use this to control when the next page is read.
  void when_sent(std::function<void()> sent) override { unsent.push_back(std::move(sent)); }
  /** Lets everything delivered so far leave; whether anything was waiting for that. */
  bool flush() {
    // The list is swapped out first, so callbacks registered while these run go into the fresh
    // list and wait for the next flush.
    std::vector<std::function<void()>> now = std::exchange(unsent, {});
    for (auto& sent : now) sent();
    // The do-while loops keep settling and flushing until a flush finds nothing waiting.
    return !now.empty();
  }
  std::vector<json> take() { return std::exchange(received, {}); }
};

// The test's own thread plays the network thread: the storage thread's results run on it when the
// test calls `settle` (everything) or `inbox.run` (whatever has come back so far).
struct RelayTest : ::testing::Test {
  test_support::TempDir dir;
  std::unique_ptr<SqliteStorage> sqlite = SqliteStorage::open((dir.path() / "db").string()).value();
  // Wraps the real store. Tests hook before_append to hold or slow commits, fail_read to make
  // reads fail, and durable to read what is committed.
  test_support::WatchedStorage storage{*sqlite};
  test_support::Inbox inbox;
  std::unique_ptr<StorageQueue> queue;
  std::unique_ptr<Relay> relay;

  void SetUp() override { with_limits(RelayLimits{.max_update_bytes = 1000}); }
  // The relay was built on *queue, so it is destroyed first. Results are posted into inbox and run
  // only when this thread calls inbox.run.
  void with_limits(RelayLimits next, std::int64_t quota = 0) {
    relay.reset();
    queue.reset();
    queue = std::make_unique<StorageQueue>(storage, quota, [this](std::function<void()> result) { inbox.post(std::move(result)); });
    relay = std::make_unique<Relay>(*queue, next);
  }
  // Waits until the storage thread has no work, then runs every result it posted.
  void settle() {
    queue->wait_idle();
    inbox.run();
  }
  // Reads the clock straight from SQLite once the queue is idle, bypassing the relay.
  Clock latest(const std::string& doc, const std::string& ns = "ns") {
    queue->wait_idle();
    return sqlite->latest_clock(ns, doc).value();
  }
  void send(FakePeer& peer, const json& message) { relay->receive(peer, "ns", message.dump()); }
  // Without an id the message has no requestId, and the relay's answer carries none either.
  static json push(const std::string& doc, const std::string& bytes, std::optional<std::string> id = std::nullopt) {
    json message = {{"t", "push"}, {"doc", doc}, {"payload", base64_encode(bytes)}};
    if (id) message["requestId"] = *id;
    return message;
  }
  static json sub(const std::string& doc, int since = 0) { return {{"t", "sub"}, {"doc", doc}, {"since", since}}; }
};

}  // namespace

TEST_F(RelayTest, AcknowledgesOnlyAfterTheCommitAndNeverEchoesThePusher) {
  FakePeer a, b;
  send(a, sub("d"));
  send(b, sub("d"));
  settle();
  a.take();
  b.take();
  // The commit is held: the network thread runs everything that came back, and nothing did.
  std::promise<void> entered, release;
  std::shared_future<void> released = release.get_future().share();
  // Blocks the storage thread inside the append until release, holding the commit open.
  storage.before_append = [&] {
    entered.set_value();
    released.wait();
  };
  send(a, push("d", framed("hello"), "r1"));
  // Once this returns, the push is certainly being committed and has not finished.
  entered.get_future().wait();
  inbox.run();
  EXPECT_TRUE(a.received.empty()) << "no ack before the commit";
  EXPECT_TRUE(b.received.empty()) << "no update before the commit";
  release.set_value();
  settle();
  storage.before_append = nullptr;
  // The pusher gets only the ack and never its own update. The other subscriber gets the update
  // with the payload.
  EXPECT_EQ(a.take(), (std::vector<json>{{{"t", "ack"}, {"doc", "d"}, {"clock", 1}, {"requestId", "r1"}}}));
  EXPECT_EQ(b.take(), (std::vector<json>{{{"t", "update"}, {"doc", "d"}, {"clock", 1}, {"payload", base64_encode(framed("hello"))}}}));
}

TEST_F(RelayTest, SubscribeCatchesUpAndCoversQueuedPushesWithoutGapOrDuplicate) {
  FakePeer a, late;
  send(a, push("d", framed("one")));
  settle();
  send(a, push("d", framed("two")));  // queued ahead of the subscription, its answer not yet handed back
  // The subscription is queued behind the push that has not been answered yet.
  send(late, sub("d"));
  settle();
  std::vector<json> got = late.take();
  ASSERT_EQ(got.size(), 1u) << "the catch-up covers the queued push, which is not sent again";
  EXPECT_EQ(got[0]["clock"], 2);
  EXPECT_EQ(got[0]["updates"], json::array({base64_encode(framed("one")), base64_encode(framed("two"))}));
  // framed("one") and framed("two") are 5 + 3 bytes each, giving 16 bytes for two entries.
  EXPECT_EQ(got[0]["journal"], json({{"count", 2}, {"bytes", 16}}));
  send(a, push("d", framed("three")));
  settle();
  got = late.take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]["clock"], 3);
}

TEST_F(RelayTest, OrderingUnderConcurrentPushers) {
  // Eight pushers interleave at random over three documents while the storage thread commits in
  // groups of whatever has queued; every subscriber must see each document's clocks rise by
  // exactly one, and each pusher's ack must come after every lower clock of that document.
  std::vector<FakePeer> peers(8);
  const std::vector<std::string> docs = {"x", "y", "z"};
  for (auto& peer : peers) {
    for (const auto& doc : docs) send(peer, sub(doc));
  }
  settle();
  for (auto& peer : peers) peer.take();
  // A fixed seed keeps the interleaving the same on every run.
  std::mt19937 random(42);
  for (int round = 0; round < 2000; ++round) {
    auto& peer = peers[random() % peers.size()];
    const auto& doc = docs[random() % docs.size()];
    send(peer, push(doc, framed(std::to_string(round))));
    // Runs the inbox in about one round in seven, so results come back in batches of varying size.
    if (random() % 7 == 0) inbox.run();
  }
  settle();
  std::size_t acks = 0;
  for (auto& peer : peers) {
    std::map<std::string, int> last;
    for (const json& message : peer.received) {
      ASSERT_TRUE(message["t"] == "ack" || message["t"] == "update") << message;
      acks += message["t"] == "ack";
      const std::string doc = message["doc"];
      const int clock = message["clock"];
      // A document not seen yet starts at 0 in last, so its first message must be clock 1.
      ASSERT_EQ(clock, last[doc] + 1) << "peer saw a gap or a reordering in " << doc;
      last[doc] = clock;
    }
    // Each peer's last clock must match the store's, so nothing is missing at the end.
    for (const auto& doc : docs) EXPECT_EQ(last[doc], latest(doc));
  }
  // Across all peers, each of the 2000 pushes is acknowledged exactly once.
  EXPECT_EQ(acks, 2000u);
}

TEST_F(RelayTest, SubscribersJoiningWhilePushesCommitGetGaplessStreamsOfDurableUpdates) {
  // Pushers flood one document while commits are slowed; subscribers join at random moments and
  // results come back at random moments. Each joiner's catch-up followed by its live updates must
  // be exactly the stored journal, and no ack or update may be handed over before its commit.
  std::mt19937 random(7);
  // A 300 µs pause before each append slows commits, so pushes pile up in the queue.
  storage.before_append = [] { std::this_thread::sleep_for(std::chrono::microseconds(300)); };
  std::vector<FakePeer> pushers(6);
  std::vector<FakePeer> joiners(20);
  std::string early;
  // Records the first ack or update whose clock is above what storage reports durable at the
  // moment it is handed over.
  const auto durable_only = [&](const json& message) {
    if (message["t"] != "ack" && message["t"] != "update") return;
    const Clock clock = message["clock"];
    if (clock > storage.durable("ns", "doc") && early.empty()) early = message.dump();
  };
  for (auto& peer : pushers) {
    peer.watch = durable_only;
    send(peer, sub("doc"));
  }
  for (auto& peer : joiners) peer.watch = durable_only;
  std::size_t joined = 0;
  for (int round = 0; round < 1500; ++round) {
    send(pushers[random() % pushers.size()], push("doc", framed(std::to_string(round)), std::to_string(round)));
    // About one round in sixty, the next joiner subscribes.
    if (joined < joiners.size() && random() % 60 == 0) send(joiners[joined++], sub("doc"));
    if (random() % 5 == 0) inbox.run();
  }
  while (joined < joiners.size()) send(joiners[joined++], sub("doc"));
  settle();
  storage.before_append = nullptr;
  EXPECT_EQ(early, "") << "handed over before its commit";
  const std::vector<std::string> journal = sqlite->catch_up("ns", "doc", 0, kWholeJournal).value().updates;
  ASSERT_EQ(journal.size(), 1500u);
  for (std::size_t j = 0; j < joiners.size(); ++j) {
    const std::vector<json>& got = joiners[j].received;
    ASSERT_FALSE(got.empty());
    ASSERT_EQ(got[0]["t"], "sync") << "joiner " << j << " heard an update before its catch-up";
    std::vector<std::string> seen;
    for (const auto& update : got[0]["updates"]) seen.push_back(*base64_decode(update.get<std::string>()));
    // Subscribing from 0, the sync clock equals the number of entries in the catch-up.
    EXPECT_EQ(static_cast<Clock>(got[0]["clock"]), static_cast<Clock>(seen.size()));
    for (std::size_t i = 1; i < got.size(); ++i) {
      ASSERT_EQ(got[i]["t"], "update");
      ASSERT_EQ(got[i]["clock"], seen.size() + 1) << "joiner " << j << ": a gap or a repeat after its catch-up";
      seen.push_back(*base64_decode(got[i]["payload"].get<std::string>()));
    }
    EXPECT_EQ(seen, journal) << "joiner " << j;
  }
  for (auto& peer : pushers) {
    int last = 0;
    // Index 0 is the sync each pusher got for its subscription, sent before any push, so checking
    // starts at 1.
    for (std::size_t i = 1; i < peer.received.size(); ++i) {
      const int clock = peer.received[i]["clock"];
      ASSERT_EQ(clock, last + 1);
      last = clock;
    }
    // Each pusher hears all 1500 clocks, as updates or as its own acks.
    EXPECT_EQ(last, 1500);
  }
}

TEST_F(RelayTest, RefusesOversizedUpdatesAndPushesBeyondTheQuota) {
  with_limits(RelayLimits{.max_update_bytes = 20}, 50);
  FakePeer a;
  // 21 bytes against a limit of 20 is refused at once, without waiting for storage.
  send(a, push("d", payload_of(21), "big"));
  EXPECT_EQ(a.take(), (std::vector<json>{{{"t", "error"}, {"message", "update-too-large"}, {"doc", "d"}, {"requestId", "big"}}}));
  send(a, push("d", payload_of(20)));
  send(a, push("d", payload_of(20)));
  send(a, push("e", payload_of(20), "third"));  // 60 > 50 counting the two queued before it
  settle();
  std::vector<json> got = a.take();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0]["t"], "ack");
  EXPECT_EQ(got[1]["t"], "ack");
  EXPECT_EQ(got[2], json({{"t", "error"}, {"message", "account-full"}, {"doc", "e"}, {"requestId", "third"}}));
  // The refused push to "e" stored nothing.
  EXPECT_EQ(latest("e"), 0);
  // 40 bytes are stored. Another 10 reach exactly 50, and the 6 after that would make 56.
  send(a, push("d", payload_of(10)));
  send(a, push("d", payload_of(6)));
  settle();
  got = a.take();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0]["t"], "ack");
  EXPECT_EQ(got[1]["message"], "account-full");
  // A snapshot that frees room makes pushes possible again.
  send(a, json{{"t", "snap"}, {"doc", "d"}, {"clock", 3}, {"payload", base64_encode(payload_of(6))}});
  send(a, push("d", payload_of(6)));
  settle();
  EXPECT_EQ(a.take(), (std::vector<json>{{{"t", "ack"}, {"doc", "d"}, {"clock", 4}}}));
}

TEST_F(RelayTest, MalformedInputIsRefusedAndChangesNothing) {
  FakePeer a;
  // Each malformed message is refused at once with a single error, before any settle.
  for (const std::string raw : {"not json", "[]", R"({"t":"push","doc":"d","payload":"***"})", R"({"t":"sub","doc":""})",
                                R"({"t":"push","doc":"d","payload":"AA==","requestId":""})"}) {
    relay->receive(a, "ns", raw);
    std::vector<json> got = a.take();
    ASSERT_EQ(got.size(), 1u) << raw;
    EXPECT_EQ(got[0]["t"], "error") << raw;
  }
  settle();
  // Nothing was queued for storage, so settling produces no further message.
  EXPECT_TRUE(a.received.empty());
  EXPECT_EQ(latest("d"), 0);
  relay->receive(a, "ns", R"({"t":"ping"})");
  EXPECT_EQ(a.take(), (std::vector<json>{{{"t", "pong"}}}));
}

TEST_F(RelayTest, SnapshotsAreJudgedAgainstQueuedPushesAndDropCoveredEntries) {
  FakePeer a, b;
  send(a, push("d", framed("1")));
  send(a, push("d", framed("2")));
  // Clock 2 exists only once the queued pushes are stored: the snapshot must come after them.
  send(a, json{{"t", "snap"}, {"doc", "d"}, {"clock", 2}, {"payload", base64_encode(framed("S2"))}});
  // The fractional clock is refused; only S2 shows up in b's catch-up.
  send(a, json{{"t", "snap"}, {"doc", "d"}, {"clock", 2.5}, {"payload", base64_encode(framed("bad"))}});
  send(b, sub("d"));
  settle();
  std::vector<json> got = b.take();
  ASSERT_EQ(got.size(), 1u);
  // The snapshot replaced entries 1 and 2, leaving no journal entries after it.
  EXPECT_EQ(got[0]["updates"], json::array({base64_encode(framed("S2"))}));
  EXPECT_EQ(got[0]["journal"]["count"], 0);
}

TEST_F(RelayTest, APeerThatLeavesIsForgottenButItsQueuedPushesAreStored) {
  FakePeer a, b;
  send(a, sub("d"));
  send(a, push("d", framed("mine")));
  // The peer leaves while its push is still queued.
  relay->leave(a);
  send(b, push("d", framed("yours")));
  settle();
  EXPECT_TRUE(a.received.empty()) << "no answer reaches a peer that left";
  // Both pushes are stored: the one from the peer that left, and b's.
  EXPECT_EQ(latest("d"), 2);
}

TEST_F(RelayTest, APeerWithTooMuchQueuedWorkIsSaturatedUntilStorageCatchesUp) {
  // At most 100 bytes may wait for storage per peer.
  with_limits(RelayLimits{.max_update_bytes = 1000, .max_waiting_bytes = 100, .max_waiting_operations = 1000});
  struct CountingPeer : FakePeer {
    int resumed = 0;
    // Counts how often the relay resumes this peer after saturation.
    void resume() override { ++resumed; }
  } a;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  storage.before_append = [&] { released.wait(); };
  // Three pushes of 40 bytes each are held at the commit: 120 bytes in all.
  for (int i = 0; i < 3; ++i) send(a, push("d", payload_of(40)));
  EXPECT_TRUE(relay->saturated(a)) << "120 bytes wait against a limit of 100";
  release.set_value();
  settle();
  storage.before_append = nullptr;
  EXPECT_FALSE(relay->saturated(a));
  // Falling back under the limit resumes the peer exactly once.
  EXPECT_EQ(a.resumed, 1);
  EXPECT_EQ(a.take().size(), 3u);
}

TEST_F(RelayTest, NamespacesAreApart) {
  FakePeer a, b;
  relay->receive(a, "one", sub("d").dump());
  settle();
  EXPECT_EQ(a.take().size(), 1u);
  relay->receive(b, "two", push("d", framed("x")).dump());
  settle();
  EXPECT_TRUE(a.received.empty());
  // The push in "two" neither reached a's subscription in "one" nor stored anything there.
  EXPECT_EQ(latest("d", "one"), 0);
  EXPECT_EQ(latest("d", "two"), 1);
}

TEST_F(RelayTest, CatchUpGoesOutInPagesEachReadOnlyAfterThePreviousLeftAndJoinsLiveWithTheLast) {
  // Entries of 12 bytes are 16 in base64: two fit a page of 40, a third would not.
  with_limits(RelayLimits{.max_update_bytes = 1000, .page_bytes = 40});
  FakePeer a, b;
  // Each entry is 12 bytes, so its base64 is 16 bytes.
  const auto entry = [](int n) { return payload_of(12, static_cast<char>('a' + n)); };
  for (int n = 1; n <= 5; ++n) send(a, push("d", entry(n)));
  settle();
  a.take();
  const auto encoded = [&](std::initializer_list<int> ns) {
    json list = json::array();
    for (int n : ns) list.push_back(base64_encode(entry(n)));
    return list;
  };
  send(b, json{{"t", "sub"}, {"doc", "d"}, {"since", 0}, {"requestId", "r"}});
  settle();
  // The first page holds entries 1 and 2, with "more" set and the requestId echoed.
  EXPECT_EQ(b.take(), (std::vector<json>{{{"t", "sync"}, {"doc", "d"}, {"clock", 2}, {"updates", encoded({1, 2})}, {"more", true}, {"requestId", "r"}}}));
  // Nothing more is read while the page has not left, and b is no live subscriber yet.
  send(a, push("d", entry(6)));
  settle();
  EXPECT_TRUE(b.received.empty());
  // Running b's sent callback is what lets the relay read the next page.
  ASSERT_TRUE(b.flush());
  settle();
  EXPECT_EQ(b.take(), (std::vector<json>{{{"t", "sync"}, {"doc", "d"}, {"clock", 4}, {"updates", encoded({3, 4})}, {"more", true}, {"requestId", "r"}}}));
  // Entry 7 arrives between pages and ends up in the last page.
  send(a, push("d", entry(7)));
  ASSERT_TRUE(b.flush());
  settle();
  EXPECT_EQ(b.take(), (std::vector<json>{{{"t", "sync"}, {"doc", "d"}, {"clock", 6}, {"updates", encoded({5, 6})}, {"more", true}, {"requestId", "r"}}}));
  ASSERT_TRUE(b.flush());
  settle();
  // The last page carries the journal summary: 7 entries of 12 bytes each, 84 bytes.
  EXPECT_EQ(b.take(), (std::vector<json>{{{"t", "sync"}, {"doc", "d"}, {"clock", 7}, {"updates", encoded({7})}, {"requestId", "r"},
                                          {"journal", {{"count", 7}, {"bytes", 7 * 12}}}}}));
  EXPECT_FALSE(b.flush()) << "the last page asks for nothing more";
  // From the last page on, b is live.
  send(a, push("d", entry(8)));
  settle();
  EXPECT_EQ(b.take(), (std::vector<json>{{{"t", "update"}, {"doc", "d"}, {"clock", 8}, {"payload", base64_encode(entry(8))}}}));
}

TEST_F(RelayTest, PagesInterleavedWithAFloodOfPushesGiveEveryClockOnceInOrder) {
  with_limits(RelayLimits{.max_update_bytes = 1000, .page_bytes = 100});
  std::mt19937 random(11);
  FakePeer pusher, joiner;
  // Fifty entries are stored before the join, then 350 more interleave with pages and with results
  // coming back.
  for (int n = 0; n < 50; ++n) send(pusher, push("d", framed(std::to_string(n))));
  send(joiner, sub("d"));
  for (int n = 50; n < 400; ++n) {
    send(pusher, push("d", framed(std::to_string(n))));
    if (random() % 3 == 0) inbox.run();
    if (random() % 4 == 0) joiner.flush();
  }
  // Each flush can start another page read, so settling repeats until nothing was waiting.
  do settle();
  while (joiner.flush());
  std::vector<std::string> seen;
  bool live = false;
  for (const json& message : joiner.received) {
    if (message["t"] == "sync") {
      ASSERT_FALSE(live) << "a page after the last one";
      for (const auto& update : message["updates"]) seen.push_back(*base64_decode(update.get<std::string>()));
      ASSERT_EQ(message["clock"], seen.size());
      // The first page without "more" makes the joiner live.
      live = !message.contains("more");
    } else {
      ASSERT_TRUE(live) << "a live update before the last page: " << message;
      ASSERT_EQ(message["clock"], seen.size() + 1) << "a gap or a repeat";
      seen.push_back(*base64_decode(message["payload"].get<std::string>()));
    }
  }
  EXPECT_EQ(seen, sqlite->catch_up("ns", "d", 0, kWholeJournal).value().updates);
  EXPECT_EQ(seen.size(), 400u);
}

TEST_F(RelayTest, AFailedCatchUpReadNamesTheDocumentAndLeavesThePeerUnsubscribed) {
  with_limits(RelayLimits{.max_update_bytes = 1000, .page_bytes = 40});
  FakePeer a, b;
  for (int n = 1; n <= 3; ++n) send(a, push("d", payload_of(12)));
  settle();
  a.take();
  // The first page is read, the second fails.
  std::atomic<int> reads = 0;
  // Atomic because fail_read runs on the storage thread. Only the second read fails.
  storage.fail_read = [&] { return ++reads == 2; };
  send(b, json{{"t", "sub"}, {"doc", "d"}, {"since", 0}, {"requestId", "r"}});
  settle();
  // at(0) is the first page, which succeeded.
  ASSERT_EQ(b.take().at(0)["more"], true);
  b.flush();
  settle();
  EXPECT_EQ(b.take(), (std::vector<json>{{{"t", "error"}, {"message", "storage-failed"}, {"doc", "d"}, {"requestId", "r"}}}));
  send(a, push("d", payload_of(12)));
  settle();
  EXPECT_TRUE(b.take().empty()) << "no live update reaches a peer whose catch-up failed";
  // A live subscriber whose new catch-up fails is no subscriber any more either: it must ask again.
  FakePeer c;
  // Subscribing since 4 gives a catch-up of the fourth and later entries, and c becomes live.
  send(c, sub("d", 4));
  settle();
  ASSERT_EQ(c.take().at(0)["t"], "sync");
  storage.fail_read = [] { return true; };
  send(c, sub("d", 0));
  settle();
  // This sub carried no requestId, so the error carries none.
  EXPECT_EQ(c.take(), (std::vector<json>{{{"t", "error"}, {"message", "storage-failed"}, {"doc", "d"}}}));
  send(a, push("d", payload_of(12)));
  settle();
  EXPECT_TRUE(c.take().empty());
  storage.fail_read = nullptr;
  // Asking again works.
  send(b, sub("d", 0));
  do settle();
  while (b.flush());
  std::vector<json> got = b.take();
  ASSERT_FALSE(got.empty());
  // Three entries at the start plus two later pushes give clock 5, on a final page without "more".
  EXPECT_EQ(got.back()["clock"], 5);
  EXPECT_FALSE(got.back().contains("more"));
}

TEST_F(RelayTest, PayloadsNoClientCanHaveWrittenAreRefusedAndNeitherStoredNorRelayed) {
  const std::string one_character("\x01\x01\x07\x00\x04\x01\x02md\x01\x61\x00", 12);
  const std::string sealed_size(29, '\x9c');
  struct Case {
    std::string name;
    std::string payload;  // the base64 text as sent
    bool kept;
  };
  // Each case holds the base64 text sent and whether the push must be accepted.
  const std::vector<Case> cases = {
      {"empty", "", false},
      {"one zero byte", base64_encode(std::string(1, '\0')), false},
      {"the magic alone", base64_encode("zeku"), false},
      {"a frame with no body", base64_encode(std::string("zeku\x01", 5)), false},
      {"an unknown format, short", base64_encode(std::string("zeku\x07zz", 7)), false},
      {"a raw frame whose body is no update", base64_encode(std::string("zeku\x00\x01", 6)), false},
      {"short noise", base64_encode("\xff\xff\xff\xff"), false},
      {"not base64", "zz!=", false},
      {"an empty document's state", base64_encode(std::string(2, '\0')), true},
      {"a bare update", base64_encode(one_character), true},
      {"a raw frame of it", base64_encode(std::string("zeku\x00", 5) + one_character), true},
      {"a deflated frame", base64_encode(framed("abc")), true},
      {"ciphertext of the smallest size", base64_encode(sealed_size), true},
      {"ciphertext that begins like an unknown frame", base64_encode(std::string("zeku\x07", 5) + std::string(24, 'q')), true},
  };
  FakePeer pusher, watcher;
  send(watcher, sub("d"));
  settle();
  watcher.take();
  Clock stored = 0;
  for (const Case& c : cases) {
    send(pusher, json{{"t", "push"}, {"doc", "d"}, {"payload", c.payload}, {"requestId", "p"}});
    // Each case settles before the next, so stored counts exactly the accepted pushes.
    settle();
    std::vector<json> got = pusher.take();
    ASSERT_EQ(got.size(), 1u) << c.name;
    if (c.kept) {
      EXPECT_EQ(got[0]["t"], "ack") << c.name;
      // An accepted push reaches the subscribed watcher as exactly one update.
      EXPECT_EQ(watcher.take().size(), 1u) << c.name;
      ++stored;
    } else {
      EXPECT_EQ(got[0], json({{"t", "error"}, {"message", "bad-payload"}, {"doc", "d"}, {"requestId", "p"}})) << c.name;
      EXPECT_TRUE(watcher.take().empty()) << c.name;
    }
    // The store's clock advances only for accepted payloads.
    EXPECT_EQ(latest("d"), stored) << c.name;
  }
  // A snapshot is held to the same rule: a refused one leaves the journal whole and says so.
  for (const Case& c : cases) {
    if (c.kept) continue;
    // A refused payload sent as a snapshot at the current clock must leave the journal count
    // unchanged.
    send(pusher, json{{"t", "snap"}, {"doc", "d"}, {"clock", stored}, {"payload", c.payload}});
    settle();
    EXPECT_EQ(pusher.take(), (std::vector<json>{{{"t", "error"}, {"message", "bad-payload"}, {"doc", "d"}}})) << c.name;
    EXPECT_EQ(sqlite->catch_up("ns", "d", 0, kWholeJournal).value().journal.count, stored) << c.name;
  }
  // A valid snapshot at the current clock gets no reply, and the journal becomes just that
  // payload.
  send(pusher, json{{"t", "snap"}, {"doc", "d"}, {"clock", stored}, {"payload", base64_encode(one_character)}});
  settle();
  EXPECT_TRUE(pusher.take().empty());
  EXPECT_EQ(sqlite->catch_up("ns", "d", 0, kWholeJournal).value().updates, std::vector<std::string>{one_character});
}
