#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>

#include "base64.hpp"
#include "relay.hpp"
#include "sqlite_storage.hpp"
#include "temp_dir.hpp"

using namespace zeku::sync;
using nlohmann::json;

namespace {

struct FakePeer : Peer {
  std::vector<json> received;
  void deliver(std::shared_ptr<const std::string> message) override { received.push_back(json::parse(*message)); }
  std::vector<json> take() { return std::exchange(received, {}); }
};

struct RelayTest : ::testing::Test {
  test_support::TempDir dir;
  std::unique_ptr<SqliteStorage> storage = SqliteStorage::open((dir.path() / "db").string()).value();
  RelayLimits limits{1000, 0};
  std::unique_ptr<Relay> relay = std::make_unique<Relay>(*storage, limits);

  void with_limits(RelayLimits next) { relay = std::make_unique<Relay>(*storage, next); }
  void send(FakePeer& peer, const json& message) { relay->receive(peer, "ns", message.dump()); }
  static json push(const std::string& doc, const std::string& bytes, std::optional<std::string> id = std::nullopt) {
    json message = {{"t", "push"}, {"doc", doc}, {"payload", base64_encode(bytes)}};
    if (id) message["requestId"] = *id;
    return message;
  }
  static json sub(const std::string& doc, int since = 0) { return {{"t", "sub"}, {"doc", doc}, {"since", since}}; }
};

}  // namespace

TEST_F(RelayTest, AcknowledgesOnlyAfterStoringAndNeverEchoesThePusher) {
  FakePeer a, b;
  send(a, sub("d"));
  send(b, sub("d"));
  a.take();
  b.take();
  send(a, push("d", "hello", "r1"));
  EXPECT_TRUE(a.received.empty()) << "no ack before the batch is stored";
  EXPECT_EQ(storage->latest_clock("ns", "d").value(), 0);
  relay->flush();
  EXPECT_EQ(a.take(), (std::vector<json>{{{"t", "ack"}, {"doc", "d"}, {"clock", 1}, {"requestId", "r1"}}}));
  EXPECT_EQ(b.take(), (std::vector<json>{{{"t", "update"}, {"doc", "d"}, {"clock", 1}, {"payload", base64_encode("hello")}}}));
}

TEST_F(RelayTest, SubscribeCatchesUpAndCoversWaitingPushesWithoutGapOrDuplicate) {
  FakePeer a, late;
  send(a, push("d", "one"));
  relay->flush();
  send(a, push("d", "two"));  // still waiting when the subscription arrives
  send(late, sub("d"));
  std::vector<json> got = late.take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]["clock"], 2);
  EXPECT_EQ(got[0]["updates"], json::array({base64_encode("one"), base64_encode("two")}));
  EXPECT_EQ(got[0]["journal"], json({{"count", 2}, {"bytes", 6}}));
  send(a, push("d", "three"));
  relay->flush();
  got = late.take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]["clock"], 3);
}

TEST_F(RelayTest, OrderingUnderConcurrentPushers) {
  // Eight pushers interleave at random over three documents, batches of random size commit
  // together; every subscriber must see each document's clocks rise by exactly one, and each
  // pusher's ack must come after every lower clock of that document it was sent.
  std::vector<FakePeer> peers(8);
  const std::vector<std::string> docs = {"x", "y", "z"};
  for (auto& peer : peers) {
    for (const auto& doc : docs) send(peer, sub(doc));
    peer.take();
  }
  std::mt19937 random(42);
  for (int round = 0; round < 2000; ++round) {
    auto& peer = peers[random() % peers.size()];
    const auto& doc = docs[random() % docs.size()];
    send(peer, push(doc, std::string("u").append(std::to_string(round))));
    if (random() % 7 == 0) relay->flush();
  }
  relay->flush();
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
    for (const auto& doc : docs) EXPECT_EQ(last[doc], storage->latest_clock("ns", doc).value());
  }
  EXPECT_EQ(acks, 2000u);
}

TEST_F(RelayTest, RefusesOversizedUpdatesAndPushesBeyondTheQuota) {
  with_limits(RelayLimits{10, 25});
  FakePeer a;
  send(a, push("d", std::string(11, 'x'), "big"));
  EXPECT_EQ(a.take(), (std::vector<json>{{{"t", "error"}, {"message", "update-too-large"}, {"doc", "d"}, {"requestId", "big"}}}));
  send(a, push("d", std::string(10, 'x')));
  send(a, push("d", std::string(10, 'x')));
  send(a, push("e", std::string(10, 'x'), "third"));  // 30 > 25 counting what still waits
  std::vector<json> got = a.take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], json({{"t", "error"}, {"message", "account-full"}, {"doc", "e"}, {"requestId", "third"}}));
  relay->flush();
  EXPECT_EQ(a.take().size(), 2u);
  send(a, push("d", "xxxxx"));
  relay->flush();
  send(a, push("d", "x"));
  EXPECT_EQ(a.take().back()["message"], "account-full");
  // A snapshot that frees room makes pushes possible again.
  send(a, json{{"t", "snap"}, {"doc", "d"}, {"clock", 3}, {"payload", base64_encode("S")}});
  send(a, push("d", "x"));
  relay->flush();
  EXPECT_EQ(a.take().back()["t"], "ack");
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
  relay->flush();
  EXPECT_EQ(storage->latest_clock("ns", "d").value(), 0);
  relay->receive(a, "ns", R"({"t":"ping"})");
  EXPECT_EQ(a.take(), (std::vector<json>{{{"t", "pong"}}}));
}

TEST_F(RelayTest, SnapshotsAreJudgedAgainstWaitingPushesAndDropCoveredEntries) {
  FakePeer a, b;
  send(a, push("d", "1"));
  send(a, push("d", "2"));
  // Clock 2 exists only once the waiting pushes are stored: the snapshot must see them.
  send(a, json{{"t", "snap"}, {"doc", "d"}, {"clock", 2}, {"payload", base64_encode("S2")}});
  send(a, json{{"t", "snap"}, {"doc", "d"}, {"clock", 2.5}, {"payload", base64_encode("bad")}});
  send(b, sub("d"));
  std::vector<json> got = b.take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]["updates"], json::array({base64_encode("S2")}));
  EXPECT_EQ(got[0]["journal"]["count"], 0);
}

TEST_F(RelayTest, APeerThatLeavesIsForgotten) {
  auto a = std::make_unique<FakePeer>();
  FakePeer b;
  send(*a, sub("d"));
  send(*a, push("d", "mine"));
  relay->leave(*a);
  a.reset();
  send(b, push("d", "yours"));
  relay->flush();  // would touch the departed peer if it were still known
  EXPECT_EQ(storage->latest_clock("ns", "d").value(), 2) << "a departed peer's waiting push is still stored";
}

TEST_F(RelayTest, NamespacesAreApart) {
  FakePeer a, b;
  relay->receive(a, "one", sub("d").dump());
  EXPECT_EQ(a.take().size(), 1u);
  relay->receive(b, "two", push("d", "x").dump());
  relay->flush();
  EXPECT_TRUE(a.received.empty());
  EXPECT_EQ(storage->latest_clock("one", "d").value(), 0);
  EXPECT_EQ(storage->latest_clock("two", "d").value(), 1);
}
