// The largest rise and fall of a quantity between two rows at most 3 or 24
// hours apart, found in one pass over rows in time order, and what the
// archive keeps of them per local day: for each day the largest of the
// changes that end in one of its rows (the row they start from may lie in
// the day before). A period's largest change is then the largest over its
// days, with rows only where a change could start before the period.
//
// Of equal changes the one that ends first counts; of those ending in the
// same row, the one from the lowest (for a fall: highest) value, and of
// equal values the latest. That is what a scan of the rows finds, so a
// change merged from stored days is the one the scan finds, bit for bit.
#pragma once

#include <QtGlobal>
#include <array>
#include <deque>
#include <optional>

#include "archive/stored_row.h"
#include "archive/summary.h"

namespace kestrova::archive {

inline constexpr qint64 kHourMs = 3600 * 1000;

// The four changes kept of each quantity, in the order stored.
enum class ChangeKind { Fall3h, Rise3h, Fall24h, Rise24h };
inline constexpr int kChangeKinds = 4;
inline constexpr std::array<ChangeKind, kChangeKinds> kAllChangeKinds = {ChangeKind::Fall3h, ChangeKind::Rise3h,
                                                                         ChangeKind::Fall24h, ChangeKind::Rise24h};
constexpr bool IsRise(ChangeKind k) { return k == ChangeKind::Rise3h || k == ChangeKind::Rise24h; }
constexpr qint64 WindowMs(ChangeKind k) {
  return k == ChangeKind::Fall3h || k == ChangeKind::Rise3h ? 3 * kHourMs : 24 * kHourMs;
}
// The longest window: rows further back than this never start a change.
inline constexpr qint64 kLongestWindowMs = 24 * kHourMs;

// A change from one row to a later one.
struct ValueChange {
  Extreme from;
  Extreme to;

  // How much the value rose (a rise) or fell (a fall).
  double Amount(bool rise) const { return rise ? to.value - from.value : from.value - to.value; }
  friend bool operator==(const ValueChange&, const ValueChange&) = default;
};

// `candidate` is the one to keep rather than `current` (the rule above).
bool BetterChange(const ValueChange& candidate, const ValueChange& current, bool rise);

// The four largest changes of one quantity; none where the value never rose
// (fell) within the window.
struct QuantityChanges {
  std::array<std::optional<ValueChange>, kChangeKinds> of;

  std::optional<ValueChange>& operator[](ChangeKind k) { return of[static_cast<size_t>(k)]; }
  const std::optional<ValueChange>& operator[](ChangeKind k) const { return of[static_cast<size_t>(k)]; }
  // Keeps the better of each.
  void Offer(ChangeKind k, const ValueChange& candidate);
  void Merge(const QuantityChanges& other);
  friend bool operator==(const QuantityChanges&, const QuantityChanges&) = default;
};

// What the archive keeps of a local day beside its summary: its first and
// last row, and the largest changes that end in it. `filled` is false for a
// day an archive of an earlier version has not worked out yet.
struct DayChanges {
  bool filled = false;
  Extreme first;  // value unused: the row's time
  Extreme last;
  QuantityChanges pressure;
  QuantityChanges temperature;

  friend bool operator==(const DayChanges&, const DayChanges&) = default;
};

// A day summary with what is kept beside it.
struct StoredDay {
  Summary summary;  // key: the local day number
  DayChanges changes;
};

// The largest change of one kind ending in each row, over rows handed in
// time order: a deque holds the candidates for the row a change starts from
// (the lowest values of the window for a rise, the highest for a fall).
class ChangeWindow {
 public:
  explicit ChangeWindow(ChangeKind kind) : kind_(kind) {}

  // The best change ending in `point` (none when the value did not rise or
  // fall within the window), and `point` taken in as a start for later rows.
  std::optional<ValueChange> Add(const Extreme& point);

 private:
  ChangeKind kind_;
  std::deque<Extreme> window_;
};

// All eight windows of both quantities.
class RowChanges {
 public:
  RowChanges();
  // Takes the row in; when `count` the changes that end in it are offered to
  // `pressure` and `temperature`, else it only starts later ones.
  void Add(const StoredRow& row, bool count, QuantityChanges& pressure, QuantityChanges& temperature);
  void Add(const StoredRow& row) {
    QuantityChanges none;
    Add(row, false, none, none);
  }
  // The time of the last row taken in; nullopt before any.
  std::optional<qint64> LastMs() const { return lastMs_; }

 private:
  std::array<ChangeWindow, kChangeKinds> pressure_, temperature_;
  std::optional<qint64> lastMs_;
};

}  // namespace kestrova::archive
