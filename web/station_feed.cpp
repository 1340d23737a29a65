#include "web/station_feed.h"

#include "web/documents.h"

namespace kestrova::web {

const char* PressureKindName(PressureKind kind) {
  switch (kind) {
    case PressureKind::Station: return "station";
    case PressureKind::Altimeter: return "altimeter";
    case PressureKind::SeaLevel: return "sea-level";
  }
  return "station";
}

DayList::DayList(QDate date, const std::vector<measurement::Measurement>& measurements)
    : date_(date), measurements_(measurements) {
  for (const measurement::Measurement& m : measurements_) {
    if (!items_.empty()) items_.push_back(',');
    AppendMeasurementJson(items_, m);
  }
}

std::shared_ptr<const DayList> DayList::With(const measurement::Measurement& m) const {
  auto next = std::make_shared<DayList>(*this);
  next->measurements_.push_back(m);
  if (!next->items_.empty()) next->items_.push_back(',');
  AppendMeasurementJson(next->items_, m);
  return next;
}

StationFeed::StationFeed() {
  auto state = std::make_shared<StationState>();
  state->day = std::make_shared<DayList>();
  state->history = std::make_shared<NoHistory>();
  state->currentJson = CurrentJson(state->snapshot);
  state_ = std::move(state);
}

std::shared_ptr<const StationState> StationFeed::State() const {
  std::lock_guard lock(stateMutex_);
  return state_;
}

void StationFeed::Update(const std::function<void(StationState&)>& change, Change kind) {
  std::lock_guard write(writeMutex_);
  auto next = std::make_shared<StationState>(*State());
  change(*next);
  next->currentJson = CurrentJson(next->snapshot);
  if (kind == Change::Measurement) next->eventText = MeasurementEventText(next->currentJson);
  std::shared_ptr<const StationState> published = std::move(next);
  {
    std::lock_guard lock(stateMutex_);
    state_ = published;
  }
  for (const auto& [id, listener] : listeners_) listener(published, kind);
}

void StationFeed::AddMeasurement(const measurement::Measurement& m, std::optional<ShownPressure> shown) {
  Update(
      [&](StationState& s) {
        s.snapshot.latest = m;
        s.snapshot.shown = std::move(shown);
        ++s.snapshot.measurementsTaken;
        const QDate date = m.time.date();
        s.day = s.day->Date() == date ? s.day->With(m) : DayList(date).With(m);
      },
      Change::Measurement);
}

void StationFeed::StartDay(const QDate& date, const std::vector<measurement::Measurement>& measurements) {
  auto day = std::make_shared<const DayList>(date, measurements);
  Update([&](StationState& s) { s.day = day; }, Change::Other);
}

void StationFeed::CountFailedMeasurement() {
  Update([](StationState& s) { ++s.snapshot.measurementsFailed; }, Change::Other);
}

void StationFeed::CountUpload(const QString& service, bool succeeded) {
  Update(
      [&](StationState& s) {
        UploadCount& count = s.snapshot.uploads[service];
        ++(succeeded ? count.done : count.failed);
      },
      Change::Other);
}

void StationFeed::SetArchiveRows(std::optional<qint64> rows) {
  Update([&](StationState& s) { s.snapshot.archiveRows = rows; }, Change::Other);
}

void StationFeed::SetLanguage(language::Language language) {
  Update([&](StationState& s) { s.snapshot.language = language; }, Change::Other);
}

void StationFeed::SetShownPressure(std::optional<ShownPressure> shown) {
  Update([&](StationState& s) { s.snapshot.shown = std::move(shown); }, Change::Other);
}

void StationFeed::SetSensor(const SensorStatus& sensor) {
  Update([&](StationState& s) { s.snapshot.sensor = sensor; }, Change::Other);
}

void StationFeed::SetMeasurementInterval(int seconds) {
  Update([&](StationState& s) { s.snapshot.measurementIntervalSeconds = seconds; }, Change::Other);
}

void StationFeed::SetTendency(std::optional<Tendency> tendency) {
  Update([&](StationState& s) { s.snapshot.tendency = std::move(tendency); }, Change::Other);
}

void StationFeed::SetForecast(std::optional<Forecast> forecast) {
  Update([&](StationState& s) { s.snapshot.forecast = std::move(forecast); }, Change::Other);
}

void StationFeed::SetAlarm(std::optional<Alarm> alarm) {
  Update([&](StationState& s) { s.snapshot.alarm = std::move(alarm); }, Change::Other);
}

void StationFeed::SetHistory(std::shared_ptr<const History> history) {
  if (!history) history = std::make_shared<NoHistory>();
  Update([&](StationState& s) { s.history = std::move(history); }, Change::Other);
}

int StationFeed::Listen(Listener listener) {
  std::lock_guard write(writeMutex_);
  const int id = nextListener_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void StationFeed::Unlisten(int id) {
  std::lock_guard write(writeMutex_);
  listeners_.erase(id);
}

}  // namespace kestrova::web
