#include "station/core/data_watch.h"

#include <algorithm>

#include "language/language.h"
#include "measurement/schedules.h"

namespace kestrova::station {

namespace {

using language::TextId;
using language::Tr;

// After a suspend or a clock set forward, the due moments of at most this
// long are looked at.
constexpr qint64 kMostSecondsLookedAt = 2 * 86400;

QDateTime WholeSecond(const QDateTime& t) { return t.addMSecs(-t.time().msec()); }

}  // namespace

QString AgeText(qint64 seconds) {
  if (seconds < 60) return Tr(TextId::TForm1_AgeSeconds).arg(std::max<qint64>(0, seconds));
  const qint64 minutes = seconds / 60;
  if (minutes < 120) return Tr(TextId::TForm1_AgeMinutes).arg(minutes);
  if (minutes < 48 * 60) return Tr(TextId::TForm1_AgeHours).arg(minutes / 60);
  return Tr(TextId::TForm1_AgeDays).arg(minutes / (24 * 60));
}

DataWatch::DataWatch(Host host, QObject* parent) : QObject(parent), host_(std::move(host)) {
  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, &DataWatch::Check);
}

void DataWatch::Start() {
  const QDateTime now = host_.clock();
  lastChecked_ = WholeSecond(now);
  asking_ = host_.asksSensor();
  if (!lastData_.isValid()) lastData_ = now;
  timer_.start();
}

void DataWatch::Stop() { timer_.stop(); }

void DataWatch::Shown(const QDateTime& time) {
  shownAt_ = time;
  FollowAge(host_.clock());
}

void DataWatch::Measured(const QDateTime& time) { lastData_ = time; }

qint64 DataWatch::AgeSeconds() const { return shownAt_.isValid() ? shownAt_.secsTo(host_.clock()) : -1; }

void DataWatch::FollowAsking() {
  if (!lastChecked_.isValid()) return;  // not started
  CountNotTaken(host_.clock());
  asking_ = host_.asksSensor();
}

void DataWatch::CountNotTaken(const QDateTime& now) {
  const QDateTime second = WholeSecond(now);
  if (lastChecked_.isValid() && second > lastChecked_ && !asking_) {
    const int index = host_.intervalIndex();
    QDateTime t = std::max(lastChecked_, second.addSecs(-kMostSecondsLookedAt));
    int count = 0;
    while (t < second) {
      t = t.addSecs(1);
      const QTime clock = t.time();
      if (measurement::MeasurementDue(index, clock.hour(), clock.minute(), clock.second())) ++count;
    }
    if (count > 0) emit missed(count);
  }
  if (!lastChecked_.isValid() || second > lastChecked_) lastChecked_ = second;
}

void DataWatch::Check() {
  const QDateTime now = host_.clock();
  CountNotTaken(now);
  asking_ = host_.asksSensor();
  FollowAge(now);
  emit checked(now);
}

void DataWatch::FollowAge(const QDateTime& now) {
  const int interval = measurement::MeasurementIntervalSeconds(host_.intervalIndex());
  const qint64 age = shownAt_.isValid() ? shownAt_.secsTo(now) : -1;
  const bool stale = age >= 0 && interval > 0 && age > kStaleIntervals * interval;
  const QString shown = stale ? AgeText(age) : QString();
  if (stale == stale_ && shown == ageShown_) return;
  stale_ = stale;
  ageShown_ = shown;
  emit staleChanged();
}

}  // namespace kestrova::station
