#include "payload.hpp"

#include <cstdint>
#include <optional>

namespace zeku::sync {
namespace {

constexpr std::string_view kMagic = "zeku";
constexpr unsigned char kLastFormat = 2;

// Walks the v1 grammar as Yjs's decoder reads it. Every read is bounds-checked; values are not
// interpreted beyond what decides how many bytes follow, so anything the encoder writes is accepted.
class V1Reader {
 public:
  explicit V1Reader(std::string_view bytes) : bytes_(bytes) {}

  bool update() {
    auto clients = var_uint();
    if (!clients) return false;
    for (std::uint64_t c = 0; c < *clients; ++c) {
      auto structs = var_uint();
      if (!structs || !var_uint() /* client */ || !var_uint() /* clock */) return false;
      for (std::uint64_t s = 0; s < *structs; ++s) {
        if (!one_struct()) return false;
      }
    }
    auto deleting = var_uint();
    if (!deleting) return false;
    for (std::uint64_t c = 0; c < *deleting; ++c) {
      if (!var_uint() /* client */) return false;
      auto ranges = var_uint();
      if (!ranges) return false;
      // Each range is a clock and a length; the loop ends at the latest when the bytes do.
      for (std::uint64_t r = 0; r < *ranges; ++r) {
        if (!var_uint() || !var_uint()) return false;
      }
    }
    return true;
  }

 private:
  std::optional<std::uint8_t> byte() {
    if (at_ >= bytes_.size()) return std::nullopt;
    return static_cast<std::uint8_t>(bytes_[at_++]);
  }
  bool skip(std::uint64_t count) {
    if (count > bytes_.size() - at_) return false;
    at_ += static_cast<std::size_t>(count);
    return true;
  }
  // Seven bits a byte, high bit set while more follow; the value saturates instead of overflowing.
  std::optional<std::uint64_t> var_uint() {
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
      auto next = byte();
      if (!next) return std::nullopt;
      if (shift < 63) value |= static_cast<std::uint64_t>(*next & 0x7f) << shift;
      else if (*next & 0x7f) value = UINT64_MAX;
      if (!(*next & 0x80)) return value;
    }
  }
  // A signed integer: sign and six bits in the first byte, then seven bits a byte.
  bool var_int() {
    auto first = byte();
    if (!first) return false;
    if (!(*first & 0x80)) return true;
    return var_uint().has_value();
  }
  bool string() {
    auto length = var_uint();
    return length && skip(*length);
  }
  bool any(int depth = 0) {
    if (depth > 64) return false;
    auto type = byte();
    if (!type) return false;
    switch (*type) {
      case 127:  // undefined
      case 126:  // null
      case 121:  // false
      case 120:  // true
        return true;
      case 125: return var_int();
      case 124: return skip(4);
      case 123: return skip(8);
      case 122: return skip(8);
      case 119: return string();
      case 118: {  // object: keys and values
        auto entries = var_uint();
        if (!entries) return false;
        for (std::uint64_t i = 0; i < *entries; ++i) {
          if (!string() || !any(depth + 1)) return false;
        }
        return true;
      }
      case 117: {  // array
        auto entries = var_uint();
        if (!entries) return false;
        for (std::uint64_t i = 0; i < *entries; ++i) {
          if (!any(depth + 1)) return false;
        }
        return true;
      }
      case 116: return string();  // bytes, written like a string
      default: return false;     // Yjs has no reader for it
    }
  }
  bool id() { return var_uint() && var_uint(); }

  bool one_struct() {
    auto info = byte();
    if (!info) return false;
    const unsigned content = *info & 0x1f;
    if (content == 0 || content == 10) return var_uint().has_value();  // a collected range or a skip: a length
    const bool origin = *info & 0x80;
    const bool right_origin = *info & 0x40;
    if (origin && !id()) return false;
    if (right_origin && !id()) return false;
    if (!origin && !right_origin) {
      auto named_parent = var_uint();
      if (!named_parent) return false;
      if (*named_parent == 1 ? !string() : !id()) return false;
      if ((*info & 0x20) && !string()) return false;  // the key in a parent map
    }
    return content_of(content);
  }

  bool repeated(bool (V1Reader::*read)()) {
    auto count = var_uint();
    if (!count) return false;
    for (std::uint64_t i = 0; i < *count; ++i) {
      if (!(this->*read)()) return false;
    }
    return true;
  }
  bool any_value() { return any(); }

  bool content_of(unsigned content) {
    switch (content) {
      case 1: return var_uint().has_value();       // deleted: a length
      case 2: return repeated(&V1Reader::string);  // JSON texts
      case 3: return string();                     // binary
      case 4: return string();                     // text
      case 5: return string();                     // embed: a JSON text
      case 6: return string() && string();         // format: key and JSON text
      case 7: {                                    // a nested type
        auto type = var_uint();
        if (!type || *type > 6) return false;
        // Elements and hooks carry their name.
        return (*type == 3 || *type == 5) ? string() : true;
      }
      case 8: return repeated(&V1Reader::any_value);  // values
      case 9: return string() && any();               // a sub-document: guid and options
      default: return false;                          // Yjs has no reader for it
    }
  }

  std::string_view bytes_;
  std::size_t at_ = 0;
};

}  // namespace

bool reads_as_v1_update(std::string_view bytes) { return V1Reader(bytes).update(); }

namespace {

// A known format with a body; a raw body must itself be an update. Deflated bodies are taken on
// trust: they are short here, and inflating them is the client's business.
bool reads_as_frame(std::string_view bytes) {
  constexpr std::size_t kHeader = kMagic.size() + 1;
  if (bytes.size() <= kHeader || bytes.substr(0, kMagic.size()) != kMagic) return false;
  const auto format = static_cast<unsigned char>(bytes[kMagic.size()]);
  if (format == 0) return reads_as_v1_update(bytes.substr(kHeader));
  return format <= kLastFormat;
}

}  // namespace

bool payload_acceptable(std::string_view bytes) {
  if (bytes.empty()) return false;
  if (bytes.size() >= kSmallestSealed) return true;
  // Too short to be sealed: it is plain, so a frame or a bare update (which may begin with the
  // magic by chance, so failing as a frame is no refusal on its own).
  return reads_as_frame(bytes) || reads_as_v1_update(bytes);
}

}  // namespace zeku::sync
