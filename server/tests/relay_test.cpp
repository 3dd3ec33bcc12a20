#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <future>
#include <random>
#include <thread>

#include "base64.hpp"
#include "relay.hpp"
#include "sqlite_storage.hpp"
#include "storage_queue.hpp"
#include "temp_dir.hpp"
#include "watched_storage.hpp"

using namespace zeku::sync;
using nlohmann::json;

namespace {

struct FakePeer : Peer {
  std::vector<json> received;
  /** Called with every message as it is handed over. */
  std::function<void(const json&)> watch;
  void deliver(std::shared_ptr<const std::string> message) override {
    received.push_back(json::parse(*message));
    if (watch) watch(received.back());
  }
  std::vector<json> take() { return std::exchange(received, {}); }
};

// The test's own thread plays the network thread: the storage thread's results run on it when the
// test calls `settle` (everything) or `inbox.run` (whatever has come back so far).
struct RelayTest : ::testing::Test {
  test_support::TempDir dir;
  std::unique_ptr<SqliteStorage> sqlite = SqliteStorage::open((dir.path() / "db").string()).value();
  test_support::WatchedStorage storage{*sqlite};
  test_support::Inbox inbox;
  std::unique_ptr<StorageQueue> queue;
  std::unique_ptr<Relay> relay;

  void SetUp() override { with_limits(RelayLimits{.max_update_bytes = 1000}); }
  void with_limits(RelayLimits next, std::int64_t quota = 0) {
    relay.reset();
    queue.reset();
    queue = std::make_unique<StorageQueue>(storage, quota, [this](std::function<void()> result) { inbox.post(std::move(result)); });
    relay = std::make_unique<Relay>(*queue, next);
  }
  void settle() {
    queue->wait_idle();
    inbox.run();
  }
  Clock latest(const std::string& doc, const std::string& ns = "ns") {
    queue->wait_idle();
    return sqlite->latest_clock(ns, doc).value();
  }
  void send(FakePeer& peer, const json& message) { relay->receive(peer, "ns", message.dump()); }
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
  storage.before_append = [&] {
    entered.set_value();
    released.wait();
  };
  send(a, push("d", "hello", "r1"));
  entered.get_future().wait();
  inbox.run();
  EXPECT_TRUE(a.received.empty()) << "no ack before the commit";
  EXPECT_TRUE(b.received.empty()) << "no update before the commit";
  release.set_value();
  settle();
  storage.before_append = nullptr;
  EXPECT_EQ(a.take(), (std::vector<json>{{{"t", "ack"}, {"doc", "d"}, {"clock", 1}, {"requestId", "r1"}}}));
  EXPECT_EQ(b.take(), (std::vector<json>{{{"t", "update"}, {"doc", "d"}, {"clock", 1}, {"payload", base64_encode("hello")}}}));
}

TEST_F(RelayTest, SubscribeCatchesUpAndCoversQueuedPushesWithoutGapOrDuplicate) {
  FakePeer a, late;
  send(a, push("d", "one"));
  settle();
  send(a, push("d", "two"));  // queued ahead of the subscription, its answer not yet handed back
  send(late, sub("d"));
  settle();
  std::vector<json> got = late.take();
  ASSERT_EQ(got.size(), 1u) << "the catch-up covers the queued push, which is not sent again";
  EXPECT_EQ(got[0]["clock"], 2);
  EXPECT_EQ(got[0]["updates"], json::array({base64_encode("one"), base64_encode("two")}));
  EXPECT_EQ(got[0]["journal"], json({{"count", 2}, {"bytes", 6}}));
  send(a, push("d", "three"));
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
  std::mt19937 random(42);
  for (int round = 0; round < 2000; ++round) {
    auto& peer = peers[random() % peers.size()];
    const auto& doc = docs[random() % docs.size()];
    send(peer, push(doc, std::string("u").append(std::to_string(round))));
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
      ASSERT_EQ(clock, last[doc] + 1) << "peer saw a gap or a reordering in " << doc;
      last[doc] = clock;
    }
    for (const auto& doc : docs) EXPECT_EQ(last[doc], latest(doc));
  }
  EXPECT_EQ(acks, 2000u);
}

TEST_F(RelayTest, SubscribersJoiningWhilePushesCommitGetGaplessStreamsOfDurableUpdates) {
  // Pushers flood one document while commits are slowed; subscribers join at random moments and
  // results come back at random moments. Each joiner's catch-up followed by its live updates must
  // be exactly the stored journal, and no ack or update may be handed over before its commit.
  std::mt19937 random(7);
  storage.before_append = [] { std::this_thread::sleep_for(std::chrono::microseconds(300)); };
  std::vector<FakePeer> pushers(6);
  std::vector<FakePeer> joiners(20);
  std::string early;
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
    send(pushers[random() % pushers.size()], push("doc", std::string("p").append(std::to_string(round)), std::to_string(round)));
    if (joined < joiners.size() && random() % 60 == 0) send(joiners[joined++], sub("doc"));
    if (random() % 5 == 0) inbox.run();
  }
  while (joined < joiners.size()) send(joiners[joined++], sub("doc"));
  settle();
  storage.before_append = nullptr;
  EXPECT_EQ(early, "") << "handed over before its commit";
  const std::vector<std::string> journal = sqlite->catch_up("ns", "doc", 0).value().updates;
  ASSERT_EQ(journal.size(), 1500u);
  for (std::size_t j = 0; j < joiners.size(); ++j) {
    const std::vector<json>& got = joiners[j].received;
    ASSERT_FALSE(got.empty());
    ASSERT_EQ(got[0]["t"], "sync") << "joiner " << j << " heard an update before its catch-up";
    std::vector<std::string> seen;
    for (const auto& update : got[0]["updates"]) seen.push_back(*base64_decode(update.get<std::string>()));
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
    for (std::size_t i = 1; i < peer.received.size(); ++i) {
      const int clock = peer.received[i]["clock"];
      ASSERT_EQ(clock, last + 1);
      last = clock;
    }
    EXPECT_EQ(last, 1500);
  }
}

TEST_F(RelayTest, RefusesOversizedUpdatesAndPushesBeyondTheQuota) {
  with_limits(RelayLimits{.max_update_bytes = 10}, 25);
  FakePeer a;
  send(a, push("d", std::string(11, 'x'), "big"));
  EXPECT_EQ(a.take(), (std::vector<json>{{{"t", "error"}, {"message", "update-too-large"}, {"doc", "d"}, {"requestId", "big"}}}));
  send(a, push("d", std::string(10, 'x')));
  send(a, push("d", std::string(10, 'x')));
  send(a, push("e", std::string(10, 'x'), "third"));  // 30 > 25 counting the two queued before it
  settle();
  std::vector<json> got = a.take();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0]["t"], "ack");
  EXPECT_EQ(got[1]["t"], "ack");
  EXPECT_EQ(got[2], json({{"t", "error"}, {"message", "account-full"}, {"doc", "e"}, {"requestId", "third"}}));
  EXPECT_EQ(latest("e"), 0);
  send(a, push("d", "xxxxx"));
  send(a, push("d", "x"));
  settle();
  got = a.take();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0]["t"], "ack");
  EXPECT_EQ(got[1]["message"], "account-full");
  // A snapshot that frees room makes pushes possible again.
  send(a, json{{"t", "snap"}, {"doc", "d"}, {"clock", 3}, {"payload", base64_encode("S")}});
  send(a, push("d", "x"));
  settle();
  EXPECT_EQ(a.take(), (std::vector<json>{{{"t", "ack"}, {"doc", "d"}, {"clock", 4}}}));
}

TEST_F(RelayTest, MalformedInputIsRefusedAndChangesNothing) {
  FakePeer a;
  for (const std::string raw : {"not json", "[]", R"({"t":"push","doc":"d","payload":"***"})", R"({"t":"sub","doc":""})",
                                R"({"t":"push","doc":"d","payload":"AA==","requestId":""})"}) {
    relay->receive(a, "ns", raw);
    std::vector<json> got = a.take();
    ASSERT_EQ(got.size(), 1u) << raw;
    EXPECT_EQ(got[0]["t"], "error") << raw;
  }
  settle();
  EXPECT_TRUE(a.received.empty());
  EXPECT_EQ(latest("d"), 0);
  relay->receive(a, "ns", R"({"t":"ping"})");
  EXPECT_EQ(a.take(), (std::vector<json>{{{"t", "pong"}}}));
}

TEST_F(RelayTest, SnapshotsAreJudgedAgainstQueuedPushesAndDropCoveredEntries) {
  FakePeer a, b;
  send(a, push("d", "1"));
  send(a, push("d", "2"));
  // Clock 2 exists only once the queued pushes are stored: the snapshot must come after them.
  send(a, json{{"t", "snap"}, {"doc", "d"}, {"clock", 2}, {"payload", base64_encode("S2")}});
  send(a, json{{"t", "snap"}, {"doc", "d"}, {"clock", 2.5}, {"payload", base64_encode("bad")}});
  send(b, sub("d"));
  settle();
  std::vector<json> got = b.take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]["updates"], json::array({base64_encode("S2")}));
  EXPECT_EQ(got[0]["journal"]["count"], 0);
}

TEST_F(RelayTest, APeerThatLeavesIsForgottenButItsQueuedPushesAreStored) {
  FakePeer a, b;
  send(a, sub("d"));
  send(a, push("d", "mine"));
  relay->leave(a);
  send(b, push("d", "yours"));
  settle();
  EXPECT_TRUE(a.received.empty()) << "no answer reaches a peer that left";
  EXPECT_EQ(latest("d"), 2);
}

TEST_F(RelayTest, APeerWithTooMuchQueuedWorkIsSaturatedUntilStorageCatchesUp) {
  with_limits(RelayLimits{.max_update_bytes = 1000, .max_waiting_bytes = 100, .max_waiting_operations = 1000});
  struct CountingPeer : FakePeer {
    int resumed = 0;
    void resume() override { ++resumed; }
  } a;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  storage.before_append = [&] { released.wait(); };
  for (int i = 0; i < 3; ++i) send(a, push("d", std::string(40, 'x')));
  EXPECT_TRUE(relay->saturated(a)) << "120 bytes wait against a limit of 100";
  release.set_value();
  settle();
  storage.before_append = nullptr;
  EXPECT_FALSE(relay->saturated(a));
  EXPECT_EQ(a.resumed, 1);
  EXPECT_EQ(a.take().size(), 3u);
}

TEST_F(RelayTest, NamespacesAreApart) {
  FakePeer a, b;
  relay->receive(a, "one", sub("d").dump());
  settle();
  EXPECT_EQ(a.take().size(), 1u);
  relay->receive(b, "two", push("d", "x").dump());
  settle();
  EXPECT_TRUE(a.received.empty());
  EXPECT_EQ(latest("d", "one"), 0);
  EXPECT_EQ(latest("d", "two"), 1);
}
