// A weather network the station reports to, described once: what a report
// needs, the request it becomes (units and rounding included), how often the
// network takes one, and how it says yes or no. NetworkReports runs every
// network the same way; a network never makes a thread or logs a line.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

namespace kestrova::publish {

// What one report carries: a measurement this run took, with the
// barometer's reductions of its pressure.
struct NetworkReading {
  QDateTime time;           // when it was measured
  double stationHpa = 0;    // the pressure at the sensor
  double celsius = 0;       // the temperature
  double altitudeM = 0;     // [Barometer] Altitude; 0: not set
  double seaLevelHpa = 0;   // the barometer's sea-level pressure (QFF; QNH while no outside temperature is known)
  double altimeterHpa = 0;  // the altimeter setting (QNH)
  bool HasAltitude() const { return altitudeM != 0; }
};

// How a report ended.
struct NetworkOutcome {
  enum class Result { Sent, Refused, NoAnswer };
  Result result = Result::NoAnswer;
  // The network's own words: the first line of its reply (or "HTTP 401"
  // when it gave none), with no secret of ours in it; for no answer, what
  // the connection said ("Couldn't connect to server").
  QString answer;
  // The whole reply as it came (at most 1 KiB), for a window that shows it.
  QString reply;
  // A value the network handed out to keep (OpenWeatherMap's station ID).
  QString learned;
};

// Why a report was not made.
enum class NetworkProblem {
  None,
  AccountMissing,   // the station ID, password or key is empty
  PositionMissing,  // no latitude and longitude
  AltitudeMissing,  // no altitude in [Barometer]: no sea-level pressure to send
  ServerRefused,    // the Server key is not https (http only on this computer) or not an address
  StillRunning,     // the previous report still goes
};

// A report's whole exchange, run off the owner's thread; `stop` set: end soon.
using NetworkJob = std::function<NetworkOutcome(const std::atomic<bool>& stop)>;

struct NetworkPrepared {
  NetworkProblem problem = NetworkProblem::None;
  NetworkJob job;  // set when problem is None
};

// What tests change in every network's client.
struct NetworkSeams {
  QByteArray caFile;             // certificates trusted instead of the system's store
  int connectTimeoutMs = 10000;  // to have a connection, per server
  int totalTimeoutMs = 20000;    // for a whole exchange with one server
};

struct NetworkInfo {
  const char* key;             // "cwop": the status line's part and the log's name
  const char* name;            // "CWOP": what the user reads
  const char* thread;          // "net-cwop": the sender's thread (at most 15 bytes)
  int minIntervalMinutes;      // the network's own limit
  int defaultIntervalMinutes;  // before the user chose
  int maxIntervalMinutes;
};

class Network {
 public:
  virtual ~Network() = default;
  virtual const NetworkInfo& Info() const = 0;
  // From the network's settings section as it stands.
  virtual bool Enabled() const = 0;
  // Minutes between reports, within the network's limits.
  virtual int IntervalMinutes() const = 0;
  // The report of `reading`, built here, on the owner's thread (the
  // settings are read here); the job only sends it.
  virtual NetworkPrepared Prepare(const NetworkReading& reading, const NetworkSeams& seams) = 0;
  // After the job, on the owner's thread: keeps what the network handed out.
  virtual void Keep(const NetworkOutcome&) {}
};

// The interval a section holds, taken within the network's limits.
int IntervalWithin(const NetworkInfo& info, int minutes);

}  // namespace kestrova::publish
