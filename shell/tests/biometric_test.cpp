// biometric.json: leftovers are dropped on first open, forget prunes a slot.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "biometric/biometric_store.hpp"
#include "fake_host.hpp"

namespace zeku::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Each test writes biometric.json itself, or leaves it absent, before calling the commands.
class Biometric : public ::testing::Test {
 protected:
  fs::path file() const { return harness.data_dir() / "biometric.json"; }
  void write_slots(std::string_view contents) {
    fs::create_directories(harness.data_dir());
    write_text(file(), contents);
  }
  // Calls biometric_open; a failed call records a test failure and returns null, which matches no
  // expected result.
  json open(const std::string& slot) {
    auto answer =
        harness.call("biometric_open", {{"slot", slot}, {"reason", "open your space"}, {"cancel", "Use PIN"}});
    EXPECT_TRUE(answer) << answer.error();
    return answer ? answer.value() : json();
  }
  // Every answer in these tests has ok false; only the value names what happened.
  static json result(const char* value) { return {{"ok", false}, {"value", value}}; }

  Harness harness;
};

TEST_F(Biometric, ALeftoverIsInvalidatedOnceThenNone) {
  // The leftover vault entry is reported as invalidated and removed, the other slot is kept, and a
  // second open finds none.
  write_slots(R"({"vault": "kept-password", "app-pin": "1234"})");
  EXPECT_EQ(open("vault"), result("invalidated"));
  EXPECT_EQ(json::parse(read_text(file())), json::parse(R"({"app-pin": "1234"})"));
  EXPECT_EQ(open("vault"), result("none"));
}

TEST_F(Biometric, NothingKeptAnswersNone) {
  EXPECT_EQ(open("vault"), result("none"));
  EXPECT_FALSE(fs::exists(file()));

  // An empty string counts as nothing kept, and answering none leaves the file's bytes unchanged.
  write_slots(R"({"vault": ""})");
  EXPECT_EQ(open("vault"), result("none"));
  EXPECT_EQ(open("cloud:42"), result("none"));
  EXPECT_EQ(read_text(file()), R"({"vault": ""})");
}

TEST_F(Biometric, AFailureInTheWorkerAnswersError) {
  // A top-level array, a non-string value and non-JSON each answer error and leave the file as it
  // was.
  for (const char* contents : {"[1]", "{\"vault\": 3}", "garbage"}) {
    write_slots(contents);
    EXPECT_EQ(open("vault"), result("error")) << contents;
    EXPECT_EQ(read_text(file()), contents);
  }
}

TEST_F(Biometric, ForgetRemovesOnlyThatSlot) {
  write_slots(R"({"vault": "a", "cloud:7": "b"})");
  ASSERT_TRUE(harness.call("biometric_forget", {{"slot", "vault"}}));
  EXPECT_EQ(json::parse(read_text(file())), json::parse(R"({"cloud:7": "b"})"));
  // Forgetting a slot that is not there succeeds and changes nothing.
  ASSERT_TRUE(harness.call("biometric_forget", {{"slot", "absent"}}));
  EXPECT_EQ(json::parse(read_text(file())), json::parse(R"({"cloud:7": "b"})"));
  EXPECT_EQ(open("vault"), result("none"));
}

TEST_F(Biometric, ForgetWithoutAFileDoesNothingAndABrokenFileRejects) {
  ASSERT_TRUE(harness.call("biometric_forget", {{"slot", "vault"}}));
  EXPECT_FALSE(fs::exists(file()));

  // Unlike open, forget rejects a broken file with a message.
  write_slots("[]");
  auto answer = harness.call("biometric_forget", {{"slot", "vault"}});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "invalid biometric.json: expected a JSON object of strings");
}

TEST_F(Biometric, SlotsRemovedOnParallelWorkersAllStayRemoved) {
  // 300 slots over 6 workers: worker w takes slots w, w+6, w+12, and so on, so each slot is
  // handled exactly once.
  constexpr int kSlots = 300;
  constexpr int kWorkers = 6;
  json slots = json::object();
  for (int i = 0; i < kSlots; ++i) slots["slot-" + std::to_string(i)] = "kept";
  slots["untouched"] = "kept";
  write_slots(slots.dump());
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      // Half forgotten, half opened (which drops the leftover): both rewrite the file.
      for (int i = w; i < kSlots; i += kWorkers) {
        const std::string slot = "slot-" + std::to_string(i);
        // Even slots are forgotten, odd slots opened; slot 3 falls to worker 3 and is opened.
        if (i % 2 == 0) {
          EXPECT_TRUE(forget_biometric_slot(file(), slot));
        } else {
          auto opened = open_biometric_slot(file(), slot);
          EXPECT_TRUE(opened && opened.value() == "invalidated") << slot;
        }
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  // Only the slot no worker touched remains, so no concurrent rewrite brought back a removed slot.
  EXPECT_EQ(json::parse(read_text(file())), json::parse(R"({"untouched": "kept"})"));
}

}  // namespace
}  // namespace zeku::testing
