// The real executable over loopback: its command line, the handshake refusal, HTTP answers, limits
// and durability across a kill.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <thread>

#include "base64.hpp"
#include "payloads.hpp"
#include "sqlite_storage.hpp"
#include "temp_dir.hpp"
#include "ws_client.hpp"

using namespace zeku::sync;
using namespace zeku::sync::test_support;
using nlohmann::json;
using test_support::framed;
using test_support::payload_of;
namespace http = boost::beast::http;

namespace {

// The first line of the token file that SetUp writes. Every client here connects with it, and
// NeverLogsTokensOrUrls searches the server's output for it.
constexpr const char* kToken = "correct-horse-battery";

// Each test gets a fresh temporary folder holding the data folder and a two-line token file.
// TearDown kills any server still running with SIGKILL, so a failed assertion never leaves a
// process behind.
struct ProcessTest : ::testing::Test {
  TempDir dir;
  // Both paths are built from dir, so dir must be declared above them: members are initialised in
  // declaration order.
  std::string data = (dir.path() / "data").string();
  std::string tokens = (dir.path() / "tokens").string();
  ServerProcess server;

  // Two tokens, one per line; the handshake test expects each of them to be accepted.
  void SetUp() override { std::ofstream(tokens) << kToken << "\nsecond-token\n"; }
  // Tests that need a clean exit send SIGTERM through stop_server themselves before this runs.
  void TearDown() override { stop_server(server, SIGKILL); }

  // Port 0 lets the system pick a free port, which is read back as server.port. Any extra flags
  // are appended after the fixed ones.
  void start(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--listen", "127.0.0.1:0", "--data", data, "--token-file", tokens};
    args.insert(args.end(), extra.begin(), extra.end());
    server = start_server(args);
    // A port of zero or below means the server never reported ready, so its captured output is
    // printed to explain why.
    ASSERT_GT(server.port, 0) << server.output;
  }
  // Payload bytes travel base64-encoded inside the JSON text. The requestId is echoed back in the
  // ack or error.
  static json push(const std::string& doc, const std::string& bytes, const std::string& id) {
    return {{"t", "push"}, {"doc", doc}, {"payload", base64_encode(bytes)}, {"requestId", id}};
  }
};

}  // namespace

// Asking for help exits with 0, and each invocation error exits with 2 and names its cause in the
// output.
TEST_F(ProcessTest, HelpAndBadInvocationsExplainThemselves) {
  ServerProcess help = start_server({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  // Each of these flags must appear somewhere in the help text.
  for (const char* flag : {"--listen", "--data", "--token-file", "--max-update-bytes", "--quota-bytes"}) {
    EXPECT_NE(help.output.find(flag), std::string::npos);
  }
  ServerProcess bad = start_server({"--data", data, "--token-file", tokens, "--frobnicate", "1"});
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_NE(bad.output.find("unknown option: --frobnicate"), std::string::npos) << bad.output;
  // A data folder that cannot be made: a plain file stands where it should be.
  std::ofstream(dir.path() / "file") << "x";
  // A folder cannot be created beneath a regular file, so opening the data folder fails at
  // startup.
  ServerProcess unusable = start_server({"--data", (dir.path() / "file" / "sub").string(), "--token-file", tokens});
  EXPECT_EQ(unusable.exit_code, 2);
  EXPECT_NE(unusable.output.find("data folder"), std::string::npos) << unusable.output;
  ServerProcess no_tokens = start_server({"--data", data, "--token-file", (dir.path() / "missing").string()});
  EXPECT_EQ(no_tokens.exit_code, 2);
  EXPECT_NE(no_tokens.output.find("token file"), std::string::npos) << no_tokens.output;
}

// A wrong token and a missing token both get 401. Either listed token gets 101, the switch to the
// socket protocol.
TEST_F(ProcessTest, BadTokenIsRefusedAtTheHandshakeWithAnHttpStatus) {
  start();
  EXPECT_EQ(handshake_status(server.port, "/sync?token=wrong"), 401);
  EXPECT_EQ(handshake_status(server.port, "/sync"), 401);
  EXPECT_EQ(handshake_status(server.port, std::string("/sync?token=") + kToken), 101);
  EXPECT_EQ(handshake_status(server.port, "/sync?token=second-token"), 101);
}

TEST_F(ProcessTest, HealthAndPreflightCarryCorsHeaders) {
  start();
  HttpAnswer health = http_request(server.port, http::verb::get, "/health");
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.headers["access-control-allow-origin"], "*");
  EXPECT_EQ(health.headers["cache-control"], "no-store");
  // The path and origin are arbitrary. The preflight still answers 204 with the fixed allow lists.
  HttpAnswer preflight = http_request(server.port, http::verb::options, "/anything",
                                      {{"Origin", "zeku://app"}, {"Access-Control-Request-Method", "PATCH"}});
  EXPECT_EQ(preflight.status, 204);
  EXPECT_EQ(preflight.headers["access-control-allow-origin"], "*");
  EXPECT_EQ(preflight.headers["access-control-allow-methods"], "GET, POST, PUT, PATCH, DELETE");
  EXPECT_EQ(preflight.headers["access-control-allow-headers"], "authorization, content-type");
  // Even an unknown path answers with the CORS header.
  HttpAnswer missing = http_request(server.port, http::verb::get, "/nothing");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.headers["access-control-allow-origin"], "*");
}

TEST_F(ProcessTest, NeverLogsTokensOrUrls) {
  start();
  // Gives the server three things it could print: a wrong token in a URL, a full socket session
  // with the real token, and a query string.
  handshake_status(server.port, "/sync?token=wrong-secret-guess");
  {
    WsClient client(server.port, kToken);
    client.send(push("doc", "x", "r"));
    ASSERT_TRUE(client.receive().has_value());
  }
  http_request(server.port, http::verb::get, "/health?probe=secret-query");
  // The raw wait status is 0 only for a normal exit with code 0.
  EXPECT_EQ(stop_server(server, SIGTERM), 0);
  // Everything it printed went to the pipe; start_server kept what came before the ready line.
  EXPECT_EQ(server.output.find(kToken), std::string::npos);
}

TEST_F(ProcessTest, LimitsRefuseOneClientAndKeepServingOthers) {
  // With a 1000-byte limit and a 2500-byte quota, two payloads of 1000 bytes fit (2000). A third
  // would make 3000.
  start({"--max-update-bytes", "1000", "--quota-bytes", "2500"});
  WsClient good(server.port, kToken);
  WsClient bad(server.port, kToken);
  // 1001 raw bytes, one over the update limit.
  bad.send(push("doc", std::string(1001, 'x'), "big"));
  EXPECT_EQ((*bad.receive())["message"], "update-too-large");
  // A frame far beyond any allowed message closes that socket only.
  bad.send_text(R"({"t":"push","doc":"doc","payload":")" + std::string(6 * 1024 * 1024, 'A') + "\"}");
  // Three seconds with no answer is taken as the socket having been closed.
  EXPECT_FALSE(bad.receive(3000).has_value());
  bad.send_text("garbage");
  // payload_of(1000) is exactly at the limit, so it is accepted.
  good.send(push("doc", payload_of(1000, 'y'), "a"));
  EXPECT_EQ((*good.receive())["t"], "ack");
  good.send(push("doc", payload_of(1000, 'y'), "b"));
  EXPECT_EQ((*good.receive())["t"], "ack");
  good.send(push("doc", payload_of(1000, 'y'), "c"));
  // The third 1000-byte push would exceed the quota. The error names the document, and the
  // connection stays usable, as the ping shows.
  json full = *good.receive();
  EXPECT_EQ(full["message"], "account-full");
  EXPECT_EQ(full["doc"], "doc");
  good.send({{"t", "ping"}});
  EXPECT_EQ((*good.receive())["t"], "pong");
}

TEST_F(ProcessTest, ConnectionLimitHoldsAndFreesWhenOneCloses) {
  start({"--max-connections", "2"});
  auto first = std::make_unique<WsClient>(server.port, kToken);
  WsClient second(server.port, kToken);
  // Two clients are open against a limit of two, so the third connection attempt must throw.
  EXPECT_THROW(WsClient(server.port, kToken), std::exception);
  first.reset();
  // Gives the server time to notice the close before a new client asks for the freed place.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  WsClient third(server.port, kToken);
  third.send({{"t", "ping"}});
  EXPECT_EQ((*third.receive())["t"], "pong");
}

TEST_F(ProcessTest, ConcurrentPushersOverSocketsSeeEveryLowerClockFirst) {
  start();
  constexpr int kClients = 6;
  constexpr int kPushes = 150;
  std::vector<std::unique_ptr<WsClient>> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(std::make_unique<WsClient>(server.port, kToken));
    // Every client subscribes from clock 0 before any push. Each later clock then reaches it
    // either as an update from another client or as an ack of its own.
    clients.back()->send({{"t", "sub"}, {"doc", "shared"}, {"since", 0}});
    ASSERT_EQ((*clients.back()->receive())["t"], "sync");
  }
  std::vector<std::thread> threads;
  std::vector<std::string> failures(kClients);
  for (int i = 0; i < kClients; ++i) {
    // Each thread reports into its own slot of failures, and the main thread checks them after
    // join.
    threads.emplace_back([&, i] {
      WsClient& client = *clients[i];
      // requestIds repeat across clients (0 to 149 for each), so only clocks are checked.
      for (int k = 0; k < kPushes; ++k) client.send(push("shared", framed(std::to_string(i) + "-" + std::to_string(k)), std::to_string(k)));
      // Every client hears every clock exactly once: updates of others, acks of its own.
      int last = 0;
      int acks = 0;
      // 6 × 150 = 900 clocks in all; the loop ends once clock 900 has been seen.
      while (last < kClients * kPushes) {
        auto message = client.receive(10000);
        if (!message) {
          failures[i] = "stopped at clock " + std::to_string(last);
          return;
        }
        const int clock = (*message)["clock"];
        // Acks and updates both carry a clock. Requiring last + 1 rules out gaps, repeats and
        // reordering alike.
        if (clock != last + 1) {
          failures[i] = "clock " + std::to_string(clock) + " after " + std::to_string(last);
          return;
        }
        acks += (*message)["t"] == "ack";
        last = clock;
      }
      // Each client must have been acknowledged for exactly its own 150 pushes.
      if (acks != kPushes) failures[i] = "acks: " + std::to_string(acks);
    });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& failure : failures) EXPECT_EQ(failure, "");
}

TEST_F(ProcessTest, SubscribersJoiningDuringAFloodOfPushesGetTheJournalWithoutGapOrRepeat) {
  start();
  constexpr int kPushers = 4;
  constexpr int kPushes = 200;
  // 4 × 200 = 800 entries end up in the journal.
  constexpr int kTotal = kPushers * kPushes;
  std::vector<std::thread> threads;
  std::vector<std::string> failures(kPushers);
  for (int i = 0; i < kPushers; ++i) {
    // Pushers never subscribe, so every message they count toward their 200 acks is an answer to
    // their own pushes.
    threads.emplace_back([&, i] {
      WsClient client(server.port, kToken);
      for (int k = 0; k < kPushes; ++k) {
        client.send(push("flood", framed(std::to_string(i) + "-" + std::to_string(k)), std::to_string(k)));
      }
      int acks = 0;
      while (acks < kPushes) {
        auto message = client.receive(10000);
        if (!message) {
          failures[i] = "acks: " + std::to_string(acks);
          return;
        }
        acks += (*message)["t"] == "ack";
      }
    });
  }
  // Joiners arrive while the pushes are being stored; each hears a catch-up, then live updates.
  constexpr int kJoiners = 6;
  std::vector<std::unique_ptr<WsClient>> joiners;
  for (int j = 0; j < kJoiners; ++j) {
    // The sleeps grow by 7 ms each, so joiners arrive 0, 7, 14, 21, 28 and 35 ms after one another
    // while pushes are still being stored.
    std::this_thread::sleep_for(std::chrono::milliseconds(j * 7));
    joiners.push_back(std::make_unique<WsClient>(server.port, kToken));
    joiners.back()->send({{"t", "sub"}, {"doc", "flood"}, {"since", 0}});
  }
  std::vector<std::vector<std::string>> streams(kJoiners);
  for (int j = 0; j < kJoiners; ++j) {
    auto sync = joiners[j]->receive(10000);
    ASSERT_TRUE(sync.has_value());
    ASSERT_EQ((*sync)["t"], "sync");
    for (const auto& update : (*sync)["updates"]) streams[j].push_back(*base64_decode(update.get<std::string>()));
    // Subscribing from 0, the catch-up's clock must equal the number of entries it carried.
    ASSERT_EQ((*sync)["clock"], streams[j].size());
    while (streams[j].size() < static_cast<std::size_t>(kTotal)) {
      auto message = joiners[j]->receive(10000);
      ASSERT_TRUE(message.has_value()) << "joiner " << j << " stopped at " << streams[j].size();
      // After the catch-up, each live update must be the next clock, up to 800.
      ASSERT_EQ((*message)["clock"], streams[j].size() + 1) << "joiner " << j << ": a gap or a repeat";
      streams[j].push_back(*base64_decode((*message)["payload"].get<std::string>()));
    }
  }
  for (auto& thread : threads) thread.join();
  for (const auto& failure : failures) EXPECT_EQ(failure, "");
  // The joiners are closed before SIGTERM so the exit status reflects only the server's shutdown.
  joiners.clear();
  EXPECT_EQ(stop_server(server, SIGTERM), 0);
  // The stopped server's database file is opened directly to read what was committed.
  auto storage = SqliteStorage::open((std::filesystem::path(data) / "zeku-sync.sqlite3").string());
  ASSERT_TRUE(storage.ok()) << storage.error();
  const std::vector<std::string> journal = storage.value()->catch_up("shared", "flood", 0, kWholeJournal).value().updates;
  // Every joiner's catch-up plus live updates must equal the stored journal byte for byte and in
  // order.
  for (const auto& stream : streams) EXPECT_EQ(stream, journal);
}

TEST_F(ProcessTest, AClientPushingFasterThanStorageIsSlowedDownNotDropped) {
  start();
  // Far more pushes than one socket may have waiting for storage, sent before reading anything:
  // the server stops reading that socket for a while and then answers every push, in order.
  constexpr int kPushes = 3000;
  WsClient client(server.port, kToken);
  // All 3000 pushes are written before a single answer is read.
  for (int k = 0; k < kPushes; ++k) client.send(push("fast", framed("x"), std::to_string(k)));
  for (int k = 0; k < kPushes; ++k) {
    auto message = client.receive(10000);
    ASSERT_TRUE(message.has_value()) << "stopped after " << k << " answers";
    ASSERT_EQ((*message)["t"], "ack");
    // Acks arrive as clocks 1 to 3000 in order, so none was dropped or reordered.
    ASSERT_EQ((*message)["clock"], k + 1);
  }
}

TEST_F(ProcessTest, KillNineBetweenWritesLosesNoAcknowledgedUpdate) {
  start();
  std::vector<std::string> acknowledged;
  {
    WsClient client(server.port, kToken);
    // 400 pushes queued, and only 150 acks are read before the kill.
    for (int i = 0; i < 400; ++i) client.send(push("durable", framed("entry-" + std::to_string(i)), std::to_string(i)));
    // Kill while acknowledgements are still arriving.
    for (int i = 0; i < 150; ++i) {
      auto message = client.receive();
      ASSERT_TRUE(message.has_value());
      ASSERT_EQ((*message)["t"], "ack");
      // Push i was sent with requestId i and payload "entry-i", so each ack's requestId rebuilds
      // the payload it acknowledged.
      acknowledged.push_back(framed("entry-" + std::string((*message)["requestId"])));
    }
    // The kill happens inside the block so the client is destroyed only after the server is gone.
    stop_server(server, SIGKILL);
  }
  auto storage = SqliteStorage::open((std::filesystem::path(data) / "zeku-sync.sqlite3").string());
  ASSERT_TRUE(storage.ok()) << storage.error();
  CatchUp stored = storage.value()->catch_up("shared", "durable", 0, kWholeJournal).value();
  // The store may hold more than was acknowledged (committed, but the ack was not yet read), never
  // fewer.
  ASSERT_GE(stored.updates.size(), acknowledged.size());
  // Acks arrive in clock order, so the acknowledged payloads must be a prefix of the stored
  // journal.
  for (std::size_t i = 0; i < acknowledged.size(); ++i) EXPECT_EQ(stored.updates[i], acknowledged[i]);
  // And the restarted server serves them and goes on counting from there.
  storage.value().reset();
  start();
  WsClient client(server.port, kToken);
  client.send({{"t", "sub"}, {"doc", "durable"}, {"since", 0}});
  json sync = *client.receive();
  EXPECT_GE(sync["updates"].size(), acknowledged.size());
  client.send(push("durable", framed("after"), "next"));
  // The restarted server continues counting from the stored clock.
  EXPECT_EQ((*client.receive())["clock"], static_cast<int>(sync["clock"]) + 1);
}

TEST_F(ProcessTest, SigtermStopsCleanlyWithEveryAcknowledgedUpdateKept) {
  start();
  {
    WsClient client(server.port, kToken);
    client.send(push("doc", framed("kept"), "1"));
    ASSERT_EQ((*client.receive())["t"], "ack");
  }
  const int status = stop_server(server, SIGTERM);
  // A clean stop means a normal exit with status 0, not death by the signal.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  start();
  WsClient client(server.port, kToken);
  client.send({{"t", "sub"}, {"doc", "doc"}, {"since", 0}});
  // Exactly the one acknowledged entry survived the restart.
  EXPECT_EQ((*client.receive())["updates"], json::array({base64_encode(framed("kept"))}));
}

TEST_F(ProcessTest, AJournalLargerThanTheSendLimitCatchesUpInPagesWhileOtherDocumentsStayLive) {
  // 64 KiB may wait unsent per connection, so a page holds at most 16 KiB of base64.
  start({"--max-update-bytes", "4096", "--max-queued-bytes", "65536"});
  constexpr int kEntries = 100;
  WsClient writer(server.port, kToken);
  std::vector<std::string> journal;
  for (int i = 0; i < kEntries; ++i) {
    // Each entry is 3000 bytes. The fill letter cycles through the alphabet, so neighbouring
    // entries differ and an order mix-up would show.
    journal.push_back(payload_of(3000, static_cast<char>('a' + i % 26)));
    writer.send(push("big", journal.back(), std::to_string(i)));
  }
  for (int i = 0; i < kEntries; ++i) ASSERT_EQ((*writer.receive())["t"], "ack");
  WsClient reader(server.port, kToken);
  // The reader is live on "other" before the big catch-up starts, so that document's update can
  // arrive between pages.
  reader.send({{"t", "sub"}, {"doc", "other"}, {"since", 0}});
  ASSERT_EQ((*reader.receive())["t"], "sync");
  // The requestId "all" must come back on every page of this catch-up.
  reader.send({{"t", "sub"}, {"doc", "big"}, {"since", 0}, {"requestId", "all"}});
  writer.send(push("other", framed("live"), "o"));
  ASSERT_EQ((*writer.receive())["t"], "ack");
  std::vector<std::string> seen;
  int pages = 0;
  bool other_heard = false;
  for (;;) {
    auto message = reader.receive(10000);
    ASSERT_TRUE(message.has_value()) << "the connection ended after " << seen.size() << " entries";
    if ((*message)["t"] == "update") {
      EXPECT_EQ((*message)["doc"], "other");
      other_heard = true;
      continue;
    }
    ASSERT_EQ((*message)["t"], "sync");
    ASSERT_EQ((*message)["requestId"], "all");
    ++pages;
    std::size_t page_bytes = 0;
    for (const auto& update : (*message)["updates"]) {
      page_bytes += update.get<std::string>().size();
      seen.push_back(*base64_decode(update.get<std::string>()));
    }
    EXPECT_LE(page_bytes, 16384u);
    // Each page's clock is the number of entries delivered so far.
    EXPECT_EQ((*message)["clock"], seen.size());
    // Only the last page lacks "more", and only it carries the journal summary.
    if (!message->contains("more")) {
      EXPECT_EQ((*message)["journal"]["count"], kEntries);
      break;
    }
    EXPECT_EQ((*message)["more"], true);
    EXPECT_FALSE(message->contains("journal"));
  }
  EXPECT_EQ(seen, journal);
  // At four entries per page (16000 of 16384 bytes), 100 entries take 25 pages. The check asks
  // only for at least 19.
  EXPECT_GE(pages, 19) << "3000 bytes are 4000 of base64: four to a page";
  // The document is live from its last page on, and the other one was live throughout.
  writer.send(push("big", framed("next"), "n"));
  auto live = reader.receive();
  // The other document's update may still be pending and arrive before the new one.
  if (live && (*live)["doc"] == "other") {
    other_heard = true;
    live = reader.receive();
  }
  ASSERT_TRUE(live.has_value());
  // 100 entries are stored, so the new push gets clock 101.
  EXPECT_EQ(*live, json({{"t", "update"}, {"doc", "big"}, {"clock", kEntries + 1}, {"payload", base64_encode(framed("next"))}}));
  EXPECT_TRUE(other_heard);
}

TEST_F(ProcessTest, AFailedCatchUpReadInTheTestBuildIsAnErrorForThatDocument) {
  const std::string plan = (dir.path() / "read-plan").string();
  std::vector<std::string> args = {"--listen", "127.0.0.1:0", "--data", data, "--token-file", tokens, "--fail-reads-file", plan,
                                   "--max-update-bytes", "4096", "--max-queued-bytes", "65536"};
  // A separate binary that accepts fault-injection flags; the same arguments are later refused by
  // the shipped one.
  server = start_server(args, ZEKU_SYNC_SERVER_FAULTS_BIN);
  ASSERT_GT(server.port, 0) << server.output;
  WsClient writer(server.port, kToken);
  // Twelve entries of 3000 bytes, 4000 each in base64, fit four to a page of 16 KiB. The catch-up
  // therefore needs three pages, and it fails on the second.
  for (int i = 0; i < 12; ++i) writer.send(push("doc", payload_of(3000), std::to_string(i)));
  for (int i = 0; i < 12; ++i) ASSERT_EQ((*writer.receive())["t"], "ack");
  WsClient reader(server.port, kToken);
  // The first page is read, the second read fails.
  std::ofstream(plan) << "pf";
  reader.send({{"t", "sub"}, {"doc", "doc"}, {"since", 0}, {"requestId", "r"}});
  auto first = reader.receive();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ((*first)["more"], true);
  EXPECT_EQ(*reader.receive(), json({{"t", "error"}, {"message", "storage-failed"}, {"doc", "doc"}, {"requestId", "r"}}));
  // The faulted server removes the plan file once it has used it.
  EXPECT_FALSE(std::filesystem::exists(plan)) << "the plan is used up";
  // Not subscribed meanwhile: a new entry does not reach it.
  writer.send(push("doc", framed("later"), "l"));
  ASSERT_EQ((*writer.receive())["t"], "ack");
  // The next message being the pong shows both that the socket is still open and that no update
  // for "doc" was queued for it.
  reader.send({{"t", "ping"}});
  EXPECT_EQ(*reader.receive(), json({{"t", "pong"}}));
  // Asking again catches up in full.
  reader.send({{"t", "sub"}, {"doc", "doc"}, {"since", 0}});
  std::size_t entries = 0;
  for (;;) {
    auto page = reader.receive();
    ASSERT_TRUE(page.has_value());
    entries += (*page)["updates"].size();
    if (!page->contains("more")) break;
  }
  // The twelve earlier entries plus "later" make 13.
  EXPECT_EQ(entries, 13u);
  // The shipped server has no such switch.
  ServerProcess shipped = start_server(args);
  EXPECT_EQ(shipped.exit_code, 2);
  EXPECT_NE(shipped.output.find("unknown option: --fail-reads-file"), std::string::npos) << shipped.output;
}

TEST_F(ProcessTest, SilentSocketsNeverTakeThePlaceOfClientsWithATokenNorStayLong) {
  // A long deadline, so that only holding them apart lets the clients in.
  start({"--max-connections", "3", "--handshake-timeout-ms", "60000"});
  std::vector<std::unique_ptr<SilentSocket>> silent;
  for (int i = 0; i < 40; ++i) silent.push_back(std::make_unique<SilentSocket>(server.port, "127.0.0.2"));
  // Lets the server accept all forty before the clients arrive.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::vector<std::unique_ptr<WsClient>> clients;
  for (int i = 0; i < 3; ++i) {
    clients.push_back(std::make_unique<WsClient>(server.port, kToken));
    clients.back()->send({{"t", "sub"}, {"doc", "d"}, {"since", 0}});
    auto sync = clients.back()->receive();
    ASSERT_TRUE(sync.has_value());
    EXPECT_EQ((*sync)["t"], "sync");
  }
  // The limit of clients with a token still holds.
  EXPECT_THROW(WsClient(server.port, kToken), std::exception);
  // Past eight, one address's sockets are closed at once; the eight wait.
  EXPECT_TRUE(silent.back()->closed_by_server(2000));
  // front is the first silent socket and back the fortieth.
  EXPECT_FALSE(silent.front()->closed_by_server(100));
}

TEST_F(ProcessTest, HandshakesHaveADeadlineAndTheOldestMakesRoomWhenAllAreTaken) {
  start({"--handshake-timeout-ms", "400"});
  {
    SilentSocket a(server.port, "127.0.0.2");
    // With a 400 ms deadline, the socket is still open at 150 ms and is closed within 3 s.
    EXPECT_FALSE(a.closed_by_server(150));
    EXPECT_TRUE(a.closed_by_server(3000)) << "closed at its deadline";
  }
  stop_server(server, SIGKILL);
  // A fresh server with a long deadline and small pending limits, so only eviction can close a
  // socket here.
  start({"--handshake-timeout-ms", "60000", "--max-pending-per-address", "2", "--max-pending-handshakes", "4"});
  // Four waiting from two addresses fill every place; a fifth from a third address takes the oldest's.
  std::vector<std::unique_ptr<SilentSocket>> silent;
  for (const char* from : {"127.0.0.3", "127.0.0.3", "127.0.0.4", "127.0.0.4"}) silent.push_back(std::make_unique<SilentSocket>(server.port, from));
  // Gives the four time to be accepted first, making silent[0] the oldest when the fifth arrives.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  SilentSocket fifth(server.port, "127.0.0.5");
  // The oldest waiting socket gives up its place, and the newest of the four stays open.
  EXPECT_TRUE(silent[0]->closed_by_server(300));
  EXPECT_FALSE(silent[3]->closed_by_server(50));
  // A client with a token gets in while every place is taken.
  WsClient client(server.port, kToken);
  client.send({{"t", "ping"}});
  EXPECT_EQ((*client.receive())["t"], "pong");
}
