#include "relay.hpp"

#include <algorithm>
#include <cmath>

#include "base64.hpp"
#include "payload.hpp"

namespace zeku::sync {

std::int64_t catch_up_page_bytes(std::int64_t max_queued_bytes) {
  return std::max<std::int64_t>(1, std::min<std::int64_t>(4 * 1024 * 1024, max_queued_bytes / 4));
}

void Relay::send(Peer& peer, std::string message) { peer.deliver(std::make_shared<const std::string>(std::move(message))); }

void Relay::receive(Peer& peer, const std::string& ns, std::string_view text) {
  std::optional<ClientMessage> message = parse_client_message(text);
  if (!message) {
    send(peer, error_message(std::string(kBadMessage), std::nullopt, std::nullopt));
    return;
  }
  if (std::holds_alternative<Ping>(*message)) {
    send(peer, pong_message());
    return;
  }
  if (auto* p = std::get_if<Push>(&*message)) push(peer, ns, std::move(*p));
  if (auto* s = std::get_if<Subscribe>(&*message)) subscribe(peer, ns, *s);
  if (auto* s = std::get_if<Snap>(&*message)) snap(peer, ns, *s);
}

Relay::Known& Relay::known(Peer& peer) {
  auto [found, added] = peers_.try_emplace(&peer);
  if (added) {
    found->second.id = next_id_++;
    by_id_[found->second.id] = &peer;
  }
  return found->second;
}

Relay::PeerId Relay::begin(Peer& peer, std::int64_t bytes) {
  Known& state = known(peer);
  state.waiting_bytes += bytes;
  state.waiting_operations += 1;
  return state.id;
}

Peer* Relay::finish(PeerId id, std::int64_t bytes) {
  auto found = by_id_.find(id);
  if (found == by_id_.end()) return nullptr;
  Peer* peer = found->second;
  Known& state = peers_.at(peer);
  const bool was_saturated = saturated(*peer);
  state.waiting_bytes -= bytes;
  state.waiting_operations -= 1;
  if (!was_saturated || saturated(*peer)) return peer;
  peer->resume();
  // Looked up again: resuming is the peer's own business and must not leave a stale pointer here.
  found = by_id_.find(id);
  return found == by_id_.end() ? nullptr : found->second;
}

bool Relay::saturated(Peer& peer) const {
  auto found = peers_.find(&peer);
  if (found == peers_.end()) return false;
  return found->second.waiting_bytes > limits_.max_waiting_bytes || found->second.waiting_operations >= limits_.max_waiting_operations;
}

void Relay::subscribe(Peer& peer, const std::string& ns, const Subscribe& message) {
  // A cursor that is not a whole non-negative number replays from the start.
  const double since = message.since;
  const Clock cursor = std::isfinite(since) && since > 0 && since < 9.0e15 ? static_cast<Clock>(since) : 0;
  read_page(peer, DocKey{ns, message.doc}, cursor, message.request_id);
}

void Relay::read_page(Peer& peer, const DocKey& key, Clock since, const std::optional<std::string>& request_id) {
  const PeerId id = begin(peer, 0);
  // The read sees every push queued before it, and its answer comes back after theirs.
  queue_.catch_up(key.first, key.second, since, limits_.page_bytes,
                  [this, id, key, request_id](Outcome<CatchUp> read) { paged(id, key, request_id, read); });
}

void Relay::paged(PeerId id, const DocKey& key, const std::optional<std::string>& request_id, const Outcome<CatchUp>& read) {
  Peer* peer = finish(id, 0);
  if (!peer) return;
  if (!read.ok()) {
    // The peer must ask again: it hears which document failed and is no subscriber of it meanwhile,
    // so nothing suggests that it has everything.
    unsubscribe(*peer, key);
    send(*peer, error_message(std::string(kStorageFailed), key.second, request_id));
    return;
  }
  const CatchUp& page = read.value();
  if (!page.more) {
    // Registered with the last page, after the pushes that page covers were relayed and before any
    // later one is: no gap and no repeat.
    peers_.at(peer).subscriptions.insert(key);
    subscribers_[key].insert(peer);
  }
  send(*peer, sync_message(key.second, page, request_id));
  if (!page.more) return;
  peer->when_sent([this, id, key, since = page.clock, request_id] {
    auto found = by_id_.find(id);
    if (found != by_id_.end()) read_page(*found->second, key, since, request_id);
  });
}

void Relay::unsubscribe(Peer& peer, const DocKey& key) {
  auto known = peers_.find(&peer);
  if (known != peers_.end()) known->second.subscriptions.erase(key);
  auto subscribers = subscribers_.find(key);
  if (subscribers == subscribers_.end()) return;
  subscribers->second.erase(&peer);
  if (subscribers->second.empty()) subscribers_.erase(subscribers);
}

void Relay::push(Peer& peer, const std::string& ns, Push message) {
  const auto refuse = [&](std::string_view code) { send(peer, error_message(std::string(code), message.doc, message.request_id)); };
  if (static_cast<std::int64_t>(base64_decoded_size(message.payload)) > limits_.max_update_bytes) return refuse(kUpdateTooLarge);
  std::optional<std::string> bytes = base64_decode(message.payload);
  // What no client can have written would break every device that later catches up.
  if (!bytes || !payload_acceptable(*bytes)) return refuse(kBadPayload);
  const auto size = static_cast<std::int64_t>(bytes->size());
  const PeerId id = begin(peer, size);
  queue_.append(Append{ns, std::move(message.doc), std::move(*bytes)},
                [this, id, size, request_id = std::move(message.request_id)](const Append& entry, const Outcome<Clock>& clock) {
                  finish(id, size);
                  stored(id, request_id, entry, clock);
                });
}

void Relay::stored(PeerId id, const std::optional<std::string>& request_id, const Append& entry, const Outcome<Clock>& clock) {
  auto found = by_id_.find(id);
  Peer* pusher = found == by_id_.end() ? nullptr : found->second;
  if (!clock.ok()) {
    // Refused by the quota or not stored at all: only the pusher hears, nobody receives an update.
    if (pusher) send(*pusher, error_message(clock.error(), entry.doc, request_id));
    return;
  }
  if (pusher) send(*pusher, ack_message(entry.doc, clock.value(), request_id));
  auto subscribers = subscribers_.find(DocKey{entry.ns, entry.doc});
  if (subscribers == subscribers_.end()) return;
  // One copy of the text for every subscriber; the pusher already has its own edit.
  auto update = std::make_shared<const std::string>(update_message(entry.doc, clock.value(), entry.bytes));
  for (Peer* subscriber : subscribers->second) {
    if (subscriber != pusher) subscriber->deliver(update);
  }
}

void Relay::snap(Peer& peer, const std::string& ns, const Snap& message) {
  // A refused snapshot costs nothing: the journal it would have replaced stays. A refusal by clock
  // is not answered, because two devices folding at the same clock is ordinary and no alarm.
  const double clock = message.clock;
  if (!std::isfinite(clock) || clock != std::floor(clock) || clock <= 0 || clock > 9.0e15) return;
  if (static_cast<std::int64_t>(base64_decoded_size(message.payload)) > limits_.max_update_bytes) return;
  std::optional<std::string> bytes = base64_decode(message.payload);
  // A state nobody can read would replace the whole journal: that sender has a fault worth hearing of.
  if (!bytes || !payload_acceptable(*bytes)) return send(peer, error_message(std::string(kBadPayload), message.doc, std::nullopt));
  const auto size = static_cast<std::int64_t>(bytes->size());
  const PeerId id = begin(peer, size);
  queue_.snapshot(ns, message.doc, static_cast<Clock>(clock), std::move(*bytes), [this, id, size](const Outcome<SnapshotResult>&) { finish(id, size); });
}

void Relay::leave(Peer& peer) {
  auto found = peers_.find(&peer);
  if (found == peers_.end()) return;
  for (const DocKey& key : std::set<DocKey>(found->second.subscriptions)) unsubscribe(peer, key);
  // Its queued pushes are still stored: the bytes arrived whole; only the answers are dropped.
  by_id_.erase(found->second.id);
  peers_.erase(found);
}

}  // namespace zeku::sync
