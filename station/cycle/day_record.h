// The day's measurements as plain data, owned outside the widgets. The list,
// the two graphs and the Weather Underground values are views of it: they
// follow added() and cleared().
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVector>

#include <optional>

#include "measurement/measurement.h"

namespace kestrova::station {

using measurement::Measurement;
using measurement::Trend;

class DayRecord : public QObject {
  Q_OBJECT
 public:
  explicit DayRecord(QObject* parent = nullptr) : QObject(parent) {}

  void Add(const Measurement& m);
  // A new day: no measurements. Latest() stays. ("Clear List" empties only
  // the list's view, see MeasurementListModel::EraseList.)
  void Clear();

  const QVector<Measurement>& Measurements() const { return day_; }
  // The last measurement taken, also when the day was cleared since; the
  // next Weather Underground report sends it.
  const std::optional<Measurement>& Latest() const { return latest_; }

 signals:
  void added(const kestrova::station::Measurement& m);
  void cleared();

 private:
  QVector<Measurement> day_;
  std::optional<Measurement> latest_;
};

}  // namespace kestrova::station
