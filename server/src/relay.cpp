#include "relay.hpp"

#include <cmath>

#include "base64.hpp"

namespace zeku::sync {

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
  if (auto* p = std::get_if<Push>(&*message)) {
    push(peer, ns, std::move(*p));
    return;
  }
  // Everything else reads or rewrites stored state: waiting pushes go first, so a catch-up covers
  // them and a snapshot's clock is judged against them.
  flush();
  if (auto* s = std::get_if<Subscribe>(&*message)) subscribe(peer, ns, *s);
  if (auto* s = std::get_if<Snap>(&*message)) snap(peer, ns, *s);
}

void Relay::subscribe(Peer& peer, const std::string& ns, const Subscribe& message) {
  // A cursor that is not a whole non-negative number replays from the start.
  const double since = message.since;
  const Clock cursor = std::isfinite(since) && since > 0 && since < 9.0e15 ? static_cast<Clock>(since) : 0;
  Outcome<CatchUp> read = storage_.catch_up(ns, message.doc, cursor);
  if (!read.ok()) {
    send(peer, error_message(std::string(kStorageFailed), message.doc, message.request_id));
    return;
  }
  // Registered in the same step as the read: the live stream starts exactly after it.
  DocKey key{ns, message.doc};
  subscribers_[key].insert(&peer);
  subscriptions_[&peer].insert(key);
  const CatchUp& state = read.value();
  send(peer, sync_message(message.doc, state.latest, state.updates, message.request_id, state.journal));
}

std::optional<std::int64_t> Relay::used(const std::string& ns) {
  auto found = used_.find(ns);
  if (found != used_.end()) return found->second;
  Outcome<std::int64_t> read = storage_.used_bytes(ns);
  if (!read.ok()) return std::nullopt;
  used_[ns] = read.value();
  return read.value();
}

void Relay::push(Peer& peer, const std::string& ns, Push message) {
  const auto refuse = [&](std::string_view code) { send(peer, error_message(std::string(code), message.doc, message.request_id)); };
  if (static_cast<std::int64_t>(base64_decoded_size(message.payload)) > limits_.max_update_bytes) return refuse(kUpdateTooLarge);
  std::optional<std::string> bytes = base64_decode(message.payload);
  if (!bytes) return refuse(kBadPayload);
  const auto size = static_cast<std::int64_t>(bytes->size());
  if (limits_.quota_bytes > 0) {
    std::optional<std::int64_t> held = used(ns);
    if (!held) return refuse(kStorageFailed);
    if (*held + pending_bytes_[ns] + size > limits_.quota_bytes) return refuse(kAccountFull);
  }
  pending_bytes_[ns] += size;
  pending_.push_back(Pending{&peer, Append{ns, std::move(message.doc), std::move(*bytes)}, std::move(message.request_id)});
}

void Relay::flush() {
  if (pending_.empty()) return;
  std::vector<Pending> batch;
  batch.swap(pending_);
  pending_bytes_.clear();
  std::vector<Append> entries;
  entries.reserve(batch.size());
  for (Pending& item : batch) entries.push_back(std::move(item.entry));
  Outcome<std::vector<Clock>> stored = storage_.append(entries);
  if (!stored.ok()) {
    // Nothing of the batch was stored: every pusher hears so, nobody receives an update.
    for (std::size_t i = 0; i < batch.size(); ++i) {
      if (batch[i].peer) send(*batch[i].peer, error_message(std::string(kStorageFailed), entries[i].doc, batch[i].request_id));
    }
    return;
  }
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const Append& entry = entries[i];
    const Clock clock = stored.value()[i];
    if (auto found = used_.find(entry.ns); found != used_.end()) found->second += static_cast<std::int64_t>(entry.bytes.size());
    Peer* pusher = batch[i].peer;
    if (pusher) send(*pusher, ack_message(entry.doc, clock, batch[i].request_id));
    auto subscribers = subscribers_.find(DocKey{entry.ns, entry.doc});
    if (subscribers == subscribers_.end()) continue;
    // One copy of the text for every subscriber; the pusher already has its own edit.
    auto update = std::make_shared<const std::string>(update_message(entry.doc, clock, entry.bytes));
    for (Peer* subscriber : subscribers->second) {
      if (subscriber != pusher) subscriber->deliver(update);
    }
  }
}

void Relay::snap(Peer& peer, const std::string& ns, const Snap& message) {
  // A refused snapshot costs nothing: the journal it would have replaced stays. It is not answered,
  // because two devices folding at the same clock is ordinary and no alarm.
  (void)peer;
  const double clock = message.clock;
  if (!std::isfinite(clock) || clock != std::floor(clock) || clock <= 0 || clock > 9.0e15) return;
  if (static_cast<std::int64_t>(base64_decoded_size(message.payload)) > limits_.max_update_bytes) return;
  std::optional<std::string> bytes = base64_decode(message.payload);
  if (!bytes) return;
  std::int64_t room = INT64_MAX;
  if (limits_.quota_bytes > 0) {
    std::optional<std::int64_t> held = used(ns);
    if (!held) return;
    room = limits_.quota_bytes - *held;
  }
  Outcome<SnapshotResult> result = storage_.snapshot(ns, message.doc, static_cast<Clock>(clock), *bytes, room);
  if (result.ok() && result.value() == SnapshotResult::accepted) used_.erase(ns);
}

void Relay::leave(Peer& peer) {
  auto found = subscriptions_.find(&peer);
  if (found != subscriptions_.end()) {
    for (const DocKey& key : found->second) {
      auto subscribers = subscribers_.find(key);
      if (subscribers == subscribers_.end()) continue;
      subscribers->second.erase(&peer);
      if (subscribers->second.empty()) subscribers_.erase(subscribers);
    }
    subscriptions_.erase(found);
  }
  // Its waiting pushes are still stored: the bytes arrived whole; only the acknowledgement is lost.
  for (Pending& item : pending_) {
    if (item.peer == &peer) item.peer = nullptr;
  }
}

}  // namespace zeku::sync
