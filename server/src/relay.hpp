// The relay: documents per namespace, their subscribers, and the order of everything sent. It owns
// no sockets; a peer is anything that can be handed a message. Pushes that arrive together are
// stored in one durable transaction (`flush`) and only then acknowledged and relayed, in clock order,
// so every subscriber sees each lower clock before a higher `ack` or `update`.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "messages.hpp"
#include "storage.hpp"

namespace zeku::sync {

class Peer {
 public:
  virtual ~Peer() = default;
  virtual void deliver(std::shared_ptr<const std::string> message) = 0;
};

struct RelayLimits {
  /** Largest decoded payload of one push or snapshot. */
  std::int64_t max_update_bytes = 8 * 1024 * 1024;
  /** Bytes a namespace may hold; 0 for no limit. */
  std::int64_t quota_bytes = 0;
};

inline constexpr std::string_view kAccountFull = "account-full";
inline constexpr std::string_view kUpdateTooLarge = "update-too-large";
inline constexpr std::string_view kBadMessage = "bad-message";
inline constexpr std::string_view kBadPayload = "bad-payload";
inline constexpr std::string_view kStorageFailed = "storage-failed";

class Relay {
 public:
  Relay(Storage& storage, RelayLimits limits) : storage_(storage), limits_(limits) {}

  /** Handles one text message of a peer authenticated into `ns`. */
  void receive(Peer& peer, const std::string& ns, std::string_view text);
  /** Stores every waiting push in one transaction, then acknowledges and relays them in order. */
  void flush();
  bool has_pending() const { return !pending_.empty(); }
  /** Forgets a peer that went away: its subscriptions and its place in waiting pushes. */
  void leave(Peer& peer);

 private:
  using DocKey = std::pair<std::string, std::string>;
  struct Pending {
    Peer* peer;
    Append entry;
    std::optional<std::string> request_id;
  };

  void subscribe(Peer& peer, const std::string& ns, const Subscribe& message);
  void push(Peer& peer, const std::string& ns, Push message);
  void snap(Peer& peer, const std::string& ns, const Snap& message);
  /** Bytes the namespace holds, read once from storage and then kept up to date here. */
  std::optional<std::int64_t> used(const std::string& ns);
  void send(Peer& peer, std::string message);

  Storage& storage_;
  RelayLimits limits_;
  std::map<DocKey, std::set<Peer*>> subscribers_;
  std::unordered_map<Peer*, std::set<DocKey>> subscriptions_;
  std::vector<Pending> pending_;
  std::map<std::string, std::int64_t> used_;
  std::map<std::string, std::int64_t> pending_bytes_;
};

}  // namespace zeku::sync
