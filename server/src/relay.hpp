// The relay: documents per namespace, their subscribers, and the order of everything sent. It owns
// no sockets; a peer is anything that can be handed a message. Storage work goes through the
// storage queue in the order it arrived; its results come back on this relay's thread in that same
// order, and only then are pushes acknowledged and relayed, subscribers registered and catch-ups
// sent. So every subscriber sees each lower clock before a higher `ack` or `update`, and a
// subscription starts exactly where its catch-up ends.
//
// A catch-up goes out in pages of bounded size, so that any journal fits through a connection's
// send limit: the next page is read only once the previous one has left the peer's send queue, and
// the peer becomes a live subscriber in the step that builds the last page, so nothing stored in
// between is skipped.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "messages.hpp"
#include "storage_queue.hpp"

namespace zeku::sync {

class Peer {
 public:
  virtual ~Peer() = default;
  virtual void deliver(std::shared_ptr<const std::string> message) = 0;
  /** Runs `sent` once everything delivered so far has left the peer, never from inside this call. */
  virtual void when_sent(std::function<void()> sent) = 0;
  /** The peer's storage work went below the limits again: it may read more. */
  virtual void resume() {}
};

struct RelayLimits {
  /** Largest decoded payload of one push or snapshot. */
  std::int64_t max_update_bytes = 8 * 1024 * 1024;
  /** Storage work one peer may have waiting before its messages stop being read. */
  std::int64_t max_waiting_bytes = 16 * 1024 * 1024;
  std::int64_t max_waiting_operations = 1024;
  /** Base64 bytes of payloads in one page of a catch-up. */
  std::int64_t page_bytes = 4 * 1024 * 1024;
};

/** The page budget for a connection that may hold `max_queued_bytes` unsent: a quarter, at most 4 MiB. */
std::int64_t catch_up_page_bytes(std::int64_t max_queued_bytes);

inline constexpr std::string_view kUpdateTooLarge = "update-too-large";
inline constexpr std::string_view kBadMessage = "bad-message";
inline constexpr std::string_view kBadPayload = "bad-payload";

class Relay {
 public:
  Relay(StorageQueue& queue, RelayLimits limits) : queue_(queue), limits_(limits) {}

  /** Handles one text message of a peer authenticated into `ns`. */
  void receive(Peer& peer, const std::string& ns, std::string_view text);
  /** Whether the peer has so much storage work waiting that its messages should not be read now. */
  bool saturated(Peer& peer) const;
  /** Forgets a peer that went away: its subscriptions and the answers still owed to it. */
  void leave(Peer& peer);
  /** Runs `done` once everything asked of storage so far is done and answered. */
  void drain(std::function<void()> done) { queue_.barrier(std::move(done)); }

 private:
  using DocKey = std::pair<std::string, std::string>;
  using PeerId = std::uint64_t;
  struct Known {
    // Answers owed travel with this id, never with the pointer: a peer may leave before they come.
    PeerId id = 0;
    std::int64_t waiting_bytes = 0;
    std::int64_t waiting_operations = 0;
    std::set<DocKey> subscriptions;
  };

  Known& known(Peer& peer);
  /** Counts the peer's new storage work; its id for the answer. */
  PeerId begin(Peer& peer, std::int64_t bytes);
  /** Settles one piece of work of that peer; the peer, when it is still here. */
  Peer* finish(PeerId id, std::int64_t bytes);
  void subscribe(Peer& peer, const std::string& ns, const Subscribe& message);
  /** Asks storage for the page after `since`; the peer's work is counted until it comes back. */
  void read_page(Peer& peer, const DocKey& key, Clock since, const std::optional<std::string>& request_id);
  void paged(PeerId id, const DocKey& key, const std::optional<std::string>& request_id, const Outcome<CatchUp>& read);
  void unsubscribe(Peer& peer, const DocKey& key);
  void push(Peer& peer, const std::string& ns, Push message);
  void stored(PeerId id, const std::optional<std::string>& request_id, const Append& entry, const Outcome<Clock>& clock);
  void snap(Peer& peer, const std::string& ns, const Snap& message);
  void send(Peer& peer, std::string message);

  StorageQueue& queue_;
  RelayLimits limits_;
  PeerId next_id_ = 1;
  std::unordered_map<Peer*, Known> peers_;
  std::unordered_map<PeerId, Peer*> by_id_;
  std::map<DocKey, std::set<Peer*>> subscribers_;
};

}  // namespace zeku::sync
