// The web server's speed goals:
//  - /api/current under 200 concurrent keep-alive clients on loopback (wrk):
//    p99 (goal under 5 ms) and requests per second;
//  - a year's /api/series from ten years of history (goal: the server's part
//    under 50 ms);
//  - the exported folder's update after a measurement with a year of history
//    (goal under 100 ms);
//  - what the station's call into the feed costs with that load on, against
//    none.
// The page's first paint is measured by first_paint.py beside this.
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/web/fake_history.h"
#include "tests/web/http_client.h"
#include "web/documents.h"
#include "web/json.h"
#include "web/routes.h"
#include "web/site_export.h"
#include "web/station_feed.h"
#include "web/web_server.h"

using namespace kestrova::web;
using kestrova::measurement::Measurement;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Figures {
  double median, p95, p99, max;
};

Figures Summarise(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<size_t>(q * ms.size()))]; };
  return {at(0.5), at(0.95), at(0.99), ms.back()};
}

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// A history that notes how long the history behind it took, so the server's
// own part of an answer can be told apart from the archive's.
class TimedHistory : public History {
 public:
  explicit TimedHistory(std::shared_ptr<const History> inner) : inner_(std::move(inner)) {}
  HistoryAnswer<std::vector<Bucket>> Series(const QDateTime& f, const QDateTime& t, qint64 s) const override {
    const auto start = Clock::now();
    const double cpuStart = ThreadCpuMs();
    // An archive holds what was measured so far: its last bucket grows.
    const qint64 until = until_;
    auto answer = inner_->Series(f, until > 0 ? std::min(t, QDateTime::fromSecsSinceEpoch(until)) : t, s);
    cpuNanos_ += static_cast<long long>((ThreadCpuMs() - cpuStart) * 1e6);
    nanos_ += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
    return answer;
  }
  HistoryAnswer<RangeStats> Stats(const QDateTime& f, const QDateTime& t) const override { return inner_->Stats(f, t); }
  HistoryAnswer<std::vector<Measurement>> Day(const QDate& d) const override { return inner_->Day(d); }
  // Wall-clock and processor time spent in the history since the last take.
  double TakeMs() const { return nanos_.exchange(0) / 1e6; }
  double TakeCpuMs() const { return cpuNanos_.exchange(0) / 1e6; }
  // Measurements after this moment are not in the archive yet.
  void SetUntil(const QDateTime& until) { until_ = until.toSecsSinceEpoch() + 1; }

 private:
  std::shared_ptr<const History> inner_;
  mutable std::atomic<long long> nanos_{0};
  mutable std::atomic<long long> cpuNanos_{0};
  std::atomic<qint64> until_{0};
};

QueryArgs QueryArgsOf(const std::string& from, const std::string& to, const std::string& step) {
  return [=](const char* name) -> std::optional<std::string_view> {
    const std::string_view n(name);
    if (n == "from") return std::string_view(from);
    if (n == "to") return std::string_view(to);
    if (n == "step") return std::string_view(step);
    return std::nullopt;
  };
}

std::shared_ptr<StationFeed> FeedWithDay(const QDateTime& now, int intervalSeconds) {
  auto feed = std::make_shared<StationFeed>();
  std::vector<Measurement> day;
  for (QDateTime t = now.date().startOfDay(); t < now; t = t.addSecs(intervalSeconds))
    day.push_back(Measurement{t, 1013.0 + (day.size() % 50) * 0.1, 12.0 + (day.size() % 30) * 0.1, {}, {}, 4});
  feed->StartDay(now.date(), day);
  feed->SetMeasurementInterval(intervalSeconds);
  feed->AddMeasurement(Measurement{now, 1013.25, 18.5, {}, {}, 4});
  return feed;
}

// wrk against /api/current: 200 connections, two threads, ten seconds,
// `extra` added to its options. Prints its latency figures and the server's
// processor time per request.
void RunWrk(int port, const char* what, const std::string& extra) {
  const std::string command =
      "wrk -t2 -c200 -d10s --latency " + extra + " http://127.0.0.1:" + std::to_string(port) + "/api/current 2>&1";
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return void(std::printf("wrk did not start\n"));
  std::string output;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  pclose(pipe);
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  const double serverCpu =
      seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_stime);
  auto find = [&](const char* pattern) {
    std::smatch m;
    return std::regex_search(output, m, std::regex(pattern)) ? m[1].str() : std::string("?");
  };
  const std::string requests = find(R"((\d+) requests in)");
  std::smatch errors;
  const bool failed =
      std::regex_search(output, errors, std::regex(R"(Non-2xx or 3xx responses: \d+|Socket errors: .*)"));
  double load[3] = {};
  getloadavg(load, 3);
  std::printf(
      "/api/current, %s:\n  p50 %s, p90 %s, p99 %s (goal: p99 < 5 ms), %s requests/s%s\n"
      "  server's processor time %.1f us a request; machine load average %.1f\n",
      what, find(R"(50%\s+([\d.]+\w+))").c_str(), find(R"(90%\s+([\d.]+\w+))").c_str(),
      find(R"(99%\s+([\d.]+\w+))").c_str(), find(R"(Requests/sec:\s+([\d.]+))").c_str(),
      failed ? (", " + errors[0].str()).c_str() : "", requests != "?" ? serverCpu / std::stod(requests) * 1e6 : 0.0,
      load[0]);
}

void CurrentUnderWrk(const std::string& benchFolder) {
  const QDateTime now = QDateTime::currentDateTime();
  auto feed = FeedWithDay(now, 60);
  WebServer server(feed);
  if (server.Start("127.0.0.1", 0).state != ServerState::Running) return void(std::printf("server did not start\n"));
  RunWrk(server.Port(), "200 keep-alive connections asking as fast as they can (wrk, 2 threads, 10 s)", "");
  RunWrk(server.Port(), "200 keep-alive connections each asking 20 times a second", "-s " + benchFolder + "/paced.lua");
}

void YearOfSeries() {
  const QDateTime now = QDateTime::currentDateTime();
  auto feed = FeedWithDay(now, 60);
  // Ten years, a measurement every 5 minutes: about a million.
  auto history = std::make_shared<TimedHistory>(kestrova::testing::FakeHistory::Weather(now.addYears(-10), now, 300));
  feed->SetHistory(history);
  WebServer server(feed);
  if (server.Start("127.0.0.1", 0).state != ServerState::Running) return void(std::printf("server did not start\n"));
  const std::string from = json::IsoTime(now.addYears(-1));
  const std::string to = json::IsoTime(now);
  auto escape = [](std::string s) { return std::regex_replace(s, std::regex(R"(\+)"), "%2B"); };
  for (const char* step : {"3600", "86400"}) {
    const std::string target = "/api/series?from=" + escape(from) + "&to=" + escape(to) + "&step=" + step;
    std::vector<double> total, firstByte, serverPart, cpu;
    size_t bytes = 0;
    for (int i = 0; i < 30; ++i) {
      history->TakeMs();
      history->TakeCpuMs();
      kestrova::testing::RawConnection c(server.Port());
      const auto start = Clock::now();
      c.Send("GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
      c.Read(10000, [](const std::string& s) { return !s.empty(); });
      const double ttfb = Ms(Clock::now() - start);
      const std::string raw = c.ReadToEnd(10000);
      total.push_back(Ms(Clock::now() - start));
      if (raw.compare(0, 12, "HTTP/1.1 200") != 0) return void(std::printf("series: %s\n", raw.substr(0, 200).c_str()));
      bytes = raw.size();
      firstByte.push_back(ttfb);
      serverPart.push_back(ttfb - history->TakeMs());
      // The same answer in this thread, in processor time: what the load of
      // the machine does not change.
      history->TakeCpuMs();
      const double before = ThreadCpuMs();
      const Reply reply = Route("/api/series", QueryArgsOf(from, to, step), "", *feed->State(), now);
      const double spent = ThreadCpuMs() - before;
      if (reply.status != 200) return void(std::printf("series in process: %s\n", reply.body.c_str()));
      cpu.push_back(spent - history->TakeCpuMs());
    }
    const Figures t = Summarise(total), f = Summarise(firstByte), s = Summarise(serverPart), c = Summarise(cpu);
    std::printf(
        "a year's /api/series, step %s s (%zu bytes), 30 requests over HTTP on loopback:\n"
        "  first byte median %.2f ms, whole answer median %.2f ms; server's part to the first byte (without "
        "the history's) median %.2f ms, p95 %.2f ms, max %.2f ms (goal < 50 ms); its processor time median "
        "%.2f ms\n",
        step, bytes, f.median, t.median, s.median, s.p95, s.max, c.median);
  }
  // The rendering alone, for a year by the hour.
  std::vector<Bucket> buckets = history->Series(now.addYears(-1), now, 3600).value;
  std::vector<double> render;
  for (int i = 0; i < 30; ++i) {
    const auto start = Clock::now();
    const std::string json = SeriesJson(now.addYears(-1), now, 3600, buckets);
    render.push_back(Ms(Clock::now() - start));
  }
  std::printf("  of which writing the JSON of %zu buckets: median %.2f ms\n", buckets.size(), Summarise(render).median);
}

void ExportUpdate() {
  const QDateTime now = QDateTime::currentDateTime();
  for (int interval : {60, 5}) {
    auto feed = FeedWithDay(now.addSecs(-3600), interval);
    auto history =
        std::make_shared<TimedHistory>(kestrova::testing::FakeHistory::Weather(now.addYears(-1).addDays(-1), now, 300));
    feed->SetHistory(history);
    QTemporaryDir dir;
    SiteExport exporter(feed);
    std::mutex mutex;
    std::condition_variable exported;
    int exports = 0;
    qsizetype files = 0;
    exporter.SetStatusListener([&](const ExportStatus&) {
      std::lock_guard lock(mutex);
      ++exports;
      exported.notify_all();
    });
    auto waitForExport = [&](int after) {
      std::unique_lock lock(mutex);
      return exported.wait_for(lock, std::chrono::seconds(10), [&] { return exports > after; });
    };
    exporter.SetFolder(dir.path() + "/site");
    if (!waitForExport(0)) return void(std::printf("export: nothing written\n"));
    history->TakeMs();
    // From the station's call to the folder written, on the export's own
    // thread.
    std::vector<double> update, withoutHistory;
    QDateTime t = now.addSecs(-3600);
    for (int i = 0; i < 20; ++i) {
      t = t.addSecs(interval);
      int before = 0;
      {
        std::lock_guard lock(mutex);
        before = exports;
      }
      const auto start = Clock::now();
      history->SetUntil(t);
      feed->AddMeasurement(Measurement{t, 1013.0 + i * 0.1, 18.0 + i * 0.05, {}, {}, 4});
      if (!waitForExport(before)) return void(std::printf("export: no update\n"));
      const double ms = Ms(Clock::now() - start);
      update.push_back(ms);
      withoutHistory.push_back(ms - history->TakeMs());
      files = exporter.TakeChangedFiles().size();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const Figures u = Summarise(update), w = Summarise(withoutHistory);
    std::printf(
        "export folder update after a measurement, a year of history (5-minute data), a day of %d "
        "measurements (%lld files rewritten each):\n  median %.1f ms, p95 %.1f ms, max %.1f ms (goal < 100 ms); "
        "without the history's own time: median %.1f ms\n",
        static_cast<int>(feed->State()->day->Measurements().size()), static_cast<long long>(files), u.median, u.p95,
        u.max, w.median);
  }
}

void FeedCallUnderLoad() {
  const QDateTime now = QDateTime::currentDateTime();
  auto feed = FeedWithDay(now, 60);
  ServerLimits limits;
  WebServer server(feed, limits);
  SiteExport exporter(feed);
  QTemporaryDir dir;
  server.Start("127.0.0.1", 0);
  auto measure = [&](const char* what) {
    std::vector<double> ms;
    QDateTime t = now;
    for (int i = 0; i < 200; ++i) {
      t = t.addSecs(60);
      const auto start = Clock::now();
      feed->AddMeasurement(Measurement{t, 1013.0 + (i % 10) * 0.1, 18.0, {}, {}, 4});
      ms.push_back(Ms(Clock::now() - start));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const Figures f = Summarise(ms);
    std::printf("  %s: median %.3f ms, p99 %.3f ms, max %.3f ms\n", what, f.median, f.p99, f.max);
    return f.median;
  };
  std::printf("the station's call into the feed (a new measurement), with a day of 1440 measurements:\n");
  const double idle = measure("web off, no export");
  exporter.SetFolder(dir.path() + "/site");
  std::vector<std::unique_ptr<kestrova::testing::RawConnection>> streams;
  for (unsigned i = 0; i < limits.maxEventClients; ++i) {
    streams.push_back(std::make_unique<kestrova::testing::RawConnection>(server.Port()));
    streams.back()->Send("GET /events HTTP/1.1\r\nHost: x\r\n\r\n");
  }
  const std::string wrk =
      "wrk -t1 -c200 -d8s http://127.0.0.1:" + std::to_string(server.Port()) + "/api/current > /dev/null 2>&1";
  std::thread load([&] { (void)std::system(wrk.c_str()); });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const double loaded = measure("32 event streams, 200 clients on /api/current, export on");
  load.join();
  std::printf("  ratio %.2f (the call only; the tick's own ratio is measured once the station is wired)\n",
              loaded / idle);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::string only = argc > 1 ? argv[1] : "";
  if (only.empty() || only == "current") CurrentUnderWrk(KESTROVA_BENCH_WEB_DIR);
  if (only.empty() || only == "series") YearOfSeries();
  if (only.empty() || only == "export") ExportUpdate();
  if (only.empty() || only == "feed") FeedCallUnderLoad();
  return 0;
}
