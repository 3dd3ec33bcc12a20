// What the relay needs of durable storage, and nothing more: the protocol code never sees SQL, so
// another backend (several server processes over one database) slots in here.
#pragma once

#include <cstdint>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "outcome.hpp"

namespace zeku::sync {

using Clock = std::int64_t;

struct Append {
  std::string ns;
  std::string doc;
  std::string bytes;
};

struct JournalSize {
  std::int64_t count = 0;
  std::int64_t bytes = 0;
};

/** One page of a catch-up. */
struct CatchUp {
  /** The document's latest clock on the last page; on an earlier page, the clock of its last entry. */
  Clock clock = 0;
  /** The snapshot when the cursor lies before it, followed by the journal after its clock. */
  std::vector<std::string> updates;
  /** On the last page: the whole uncompacted journal, including entries before the cursor. */
  JournalSize journal;
  /** Entries follow this page: read the next one from `clock`. */
  bool more = false;
};

/** A page budget that never splits a catch-up. */
inline constexpr std::int64_t kWholeJournal = INT64_MAX;

enum class SnapshotResult { accepted, rejected };

class Storage {
 public:
  virtual ~Storage() = default;
  /** Stores every entry in one durable transaction; the clocks it gave them, in order. */
  virtual Outcome<std::vector<Clock>> append(const std::vector<Append>& batch) = 0;
  /**
   * The document's state after `since`, read in one consistent step, up to `page_bytes` of base64
   * text: at least one entry, and no further entry once the next would go beyond the budget.
   */
  virtual Outcome<CatchUp> catch_up(const std::string& ns, const std::string& doc, Clock since, std::int64_t page_bytes) = 0;
  /**
   * Replaces the journal up to `clock` with `bytes`, only when 0 < clock <= latest, the clock is
   * newer than the current snapshot's and the stored total grows by at most `max_growth` bytes.
   */
  virtual Outcome<SnapshotResult> snapshot(const std::string& ns, const std::string& doc, Clock clock, const std::string& bytes,
                                           std::int64_t max_growth) = 0;
  virtual Status remove(const std::string& ns, const std::string& doc) = 0;
  virtual Outcome<Clock> latest_clock(const std::string& ns, const std::string& doc) = 0;
  /** Bytes held for a namespace: journals and snapshots. */
  virtual Outcome<std::int64_t> used_bytes(const std::string& ns) = 0;
};

}  // namespace zeku::sync
