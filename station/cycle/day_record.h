// The day's measurements as plain data, owned by the station's core. The
// list, the two graphs and their pictures are views of it: they follow
// added() and cleared().
//
// The values are kept column by column: a graph draws a column as it is,
// and the list formats a row when it is asked for one.
#pragma once

#include <QDateTime>
#include <QObject>
#include <span>
#include <vector>

#include "measurement/measurement.h"

namespace kestrova::station {

using measurement::Measurement;
using measurement::Trend;

class DayRecord : public QObject {
  Q_OBJECT
 public:
  explicit DayRecord(QObject* parent = nullptr) : QObject(parent) {}

  void Add(const Measurement& m);
  // Many at once (a day read back from its journal): one added() at the end,
  // for the last of them.
  void AddAll(std::span<const Measurement> measurements);
  // A new day: no measurements. ("Clear List" and "Clear Graph" only move
  // where their views start.)
  void Clear();

  int Count() const { return static_cast<int>(times_.size()); }
  bool Empty() const { return times_.empty(); }
  Measurement At(int index) const;
  const QDateTime& TimeAt(int index) const { return times_[static_cast<size_t>(index)]; }

  // The columns, index for index.
  std::span<const double> TimesMsecs() const { return timesMsecs_; }
  std::span<const double> Pressures() const { return pressures_; }
  std::span<const double> Temperatures() const { return temperatures_; }

 signals:
  void added(const kestrova::measurement::Measurement& m);
  void cleared();

 private:
  void Append(const Measurement& m);

  std::vector<QDateTime> times_;
  std::vector<double> timesMsecs_;
  std::vector<double> pressures_;
  std::vector<double> temperatures_;
  std::vector<Trend> pressureTrends_;
  std::vector<Trend> temperatureTrends_;
  std::vector<int> averagingCounts_;
};

}  // namespace kestrova::station
