// Whether what the station shows is current. The tick stops while the sensor
// is gone, so this keeps its own one-second timer, and at each second it
// looks at the wall clock:
//
//   - the values shown (on the instruments, the page) are stale once they
//     are older than kStaleIntervals measurement intervals; stale, they are
//     shown dimmed with their age;
//   - a measurement due while the station could not ask the sensor (none
//     open, measuring paused) is a due measurement not taken;
//   - how long no measurement came, for the barometer's data-stopped alarm.
//
// A view of the station's state: the core tells it what was shown and
// measured, and connects to its signals.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

#include "measurement/gap_rule.h"

namespace kestrova::station {

// Values older than this many measurement intervals are no longer current:
// a missed measurement is not yet news, as the graphs' gap rule has it.
inline constexpr double kStaleIntervals = measurement::kGapIntervals;

// "40 s ago", "12 min ago", "3 h ago", "2 d ago" in the current language.
QString AgeText(qint64 seconds);

class DataWatch : public QObject {
  Q_OBJECT
 public:
  struct Host {
    std::function<QDateTime()> clock;
    std::function<int()> intervalIndex;  // the "MeasurementInterval" setting
    std::function<bool()> asksSensor;    // the tick asks the sensor at each due moment now
  };

  explicit DataWatch(Host host, QObject* parent = nullptr);

  // Watching starts (the silence counts from now) and ends.
  void Start();
  void Stop();
  // The values shown were taken at `time` (a measurement, or the first
  // reading at the start).
  void Shown(const QDateTime& time);
  // A measurement was taken at `time`.
  void Measured(const QDateTime& time);
  // Whether the station asks the sensor may have changed (the sensor found,
  // lost, measuring paused or resumed): due moments count as not taken from
  // now on while it does not.
  void FollowAsking();
  // The timer's work, for the second it is now; tests call it with their clock.
  void Check();

  bool Stale() const { return stale_; }
  // Seconds since the values shown were taken; -1 with none shown.
  qint64 AgeSeconds() const;
  const QDateTime& ShownAt() const { return shownAt_; }
  // The latest measurement's time; the start's before the first.
  const QDateTime& LastData() const { return lastData_; }

 signals:
  // Stale or current again, or the age shown changed (by the minute).
  void staleChanged();
  // `count` due measurements were not taken for want of a sensor to ask.
  void missed(int count);
  // A second was looked at.
  void checked(const QDateTime& now);

 private:
  void FollowAge(const QDateTime& now);
  // Counts the due moments up to `now` that passed while the sensor was not asked.
  void CountNotTaken(const QDateTime& now);

  Host host_;
  QTimer timer_;
  QDateTime shownAt_;
  QDateTime lastData_;
  QDateTime lastChecked_;  // the last second looked at
  bool asking_ = true;     // the station asked the sensor since then
  bool stale_ = false;
  QString ageShown_;
};

}  // namespace kestrova::station
