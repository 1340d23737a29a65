// What the web server asks of the station's history: summaries over a
// range, statistics of a range and the measurements of a past day. The
// archive answers these; until one is wired in, NoHistory says "not
// available" to every question.
//
// Every method may be called from several server threads at once and must
// not wait on the station's own thread. Times may be in any zone; the server
// writes them in the station's local time. Local time or UTC are the fast
// ones to write (a year of buckets is 8760 times).
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <vector>

#include "measurement/measurement.h"

namespace kestrova::web {

struct MinMeanMax {
  double min = 0;
  double mean = 0;
  double max = 0;

  friend bool operator==(const MinMeanMax&, const MinMeanMax&) = default;
};

// The measurements of a series from `start` to the next bucket's start (the
// last ends at the range's end). A bucket without measurements is left out.
struct Bucket {
  QDateTime start;
  int count = 0;
  MinMeanMax pressure;     // hPa
  MinMeanMax temperature;  // °C

  friend bool operator==(const Bucket&, const Bucket&) = default;
};

// A value with the time it was measured.
struct Extreme {
  double value = 0;
  QDateTime time;

  friend bool operator==(const Extreme&, const Extreme&) = default;
};

// The measurements of [from, to). With count 0 the other fields mean nothing.
struct RangeStats {
  int count = 0;
  QDateTime first;
  QDateTime last;
  Extreme pressureMin, pressureMax;
  double pressureMean = 0;
  Extreme temperatureMin, temperatureMax;
  double temperatureMean = 0;

  friend bool operator==(const RangeStats&, const RangeStats&) = default;
};

enum class HistoryStatus {
  Ok,
  NotAvailable,  // no archive behind the station
  Failed,        // the archive could not answer; `detail` says why
};

template <typename T>
struct HistoryAnswer {
  HistoryStatus status = HistoryStatus::NotAvailable;
  T value{};
  QString detail;
};

class History {
 public:
  virtual ~History() = default;

  // Buckets of [from, to) starting at from + k * stepSeconds, in time order.
  virtual HistoryAnswer<std::vector<Bucket>> Series(const QDateTime& from, const QDateTime& to,
                                                    qint64 stepSeconds) const = 0;
  virtual HistoryAnswer<RangeStats> Stats(const QDateTime& from, const QDateTime& to) const = 0;
  // Every measurement of a day, in time order.
  virtual HistoryAnswer<std::vector<measurement::Measurement>> Day(const QDate& date) const = 0;
};

// A station without an archive.
class NoHistory final : public History {
 public:
  HistoryAnswer<std::vector<Bucket>> Series(const QDateTime&, const QDateTime&, qint64) const override { return {}; }
  HistoryAnswer<RangeStats> Stats(const QDateTime&, const QDateTime&) const override { return {}; }
  HistoryAnswer<std::vector<measurement::Measurement>> Day(const QDate&) const override { return {}; }
};

}  // namespace kestrova::web
