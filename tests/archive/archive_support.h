// What the archive's tests share: measurements, an archive file in a folder
// of its own, a recount of summaries straight from rows, and a small tmpfs
// for the failures a real disk gives (read-only, full).
#pragma once

#include <sys/mount.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

#include "archive/archive_store.h"
#include "archive/sqlite_store.h"
#include "measurement/measurement.h"

namespace kestrova::archive::testing {

inline measurement::Measurement At(const QDateTime& time, double pressure, double temperature, int averaging = 4) {
  measurement::Measurement m;
  m.time = time;
  m.pressure = pressure;
  m.temperature = temperature;
  m.averagingCount = averaging;
  return m;
}

inline QDateTime Local(const QDate& date, const QTime& time) { return QDateTime(date, time, Qt::LocalTime); }

inline bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// An archive file in a temporary folder of its own.
struct ArchiveFile {
  QTemporaryDir dir;
  QString Path() const { return dir.filePath("data/kestrova/archive.sqlite"); }
  StoreFactory Factory() const {
    const QString path = Path();
    return [path](StoreRole role) { return OpenSqliteStore(path, role); };
  }
  std::unique_ptr<ArchiveStore> Open(StoreRole role = StoreRole::Writer) const {
    auto store = OpenSqliteStore(Path(), role);
    store->Open();
    return store;
  }
};

// Summaries counted again from the rows, plainly: per local hour and per
// local date of each row at its own offset; sums in the order given, extremes
// the first reached in time.
struct Recount {
  struct Group {
    qint64 count = 0;
    double pSum = 0, tSum = 0;
    const measurement::Measurement* pMin = nullptr;
    const measurement::Measurement* pMax = nullptr;
    const measurement::Measurement* tMin = nullptr;
    const measurement::Measurement* tMax = nullptr;
  };
  std::map<qint64, Group> hours;  // key: the local hour's start, UTC seconds
  std::map<QDate, Group> days;

  explicit Recount(const std::vector<measurement::Measurement>& rows) {
    for (const measurement::Measurement& m : rows) {
      const QDateTime own = m.time.toOffsetFromUtc(m.time.offsetFromUtc());
      const QDateTime hourStart(own.date(), QTime(own.time().hour(), 0), Qt::OffsetFromUTC, own.offsetFromUtc());
      Add(hours[hourStart.toSecsSinceEpoch()], m);
      Add(days[own.date()], m);
    }
  }
  static void Add(Group& g, const measurement::Measurement& m) {
    ++g.count;
    g.pSum += m.pressure;
    g.tSum += m.temperature;
    auto earlier = [](const measurement::Measurement* a, const measurement::Measurement& b) {
      return b.time.toMSecsSinceEpoch() < a->time.toMSecsSinceEpoch();
    };
    if (!g.pMin || m.pressure < g.pMin->pressure || (m.pressure == g.pMin->pressure && earlier(g.pMin, m))) g.pMin = &m;
    if (!g.pMax || m.pressure > g.pMax->pressure || (m.pressure == g.pMax->pressure && earlier(g.pMax, m))) g.pMax = &m;
    if (!g.tMin || m.temperature < g.tMin->temperature || (m.temperature == g.tMin->temperature && earlier(g.tMin, m)))
      g.tMin = &m;
    if (!g.tMax || m.temperature > g.tMax->temperature || (m.temperature == g.tMax->temperature && earlier(g.tMax, m)))
      g.tMax = &m;
  }
};

// A tmpfs of `size` mounted on a folder of its own (needs root, as in CI).
class SmallDisk {
 public:
  explicit SmallDisk(const char* size) {
    const QByteArray options = QByteArray("size=") + size + ",mode=0700";
    mounted_ = ::mount("tmpfs", Mount().constData(), "tmpfs", 0, options.constData()) == 0;
    if (!mounted_) error_ = std::strerror(errno);
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(Mount().constData(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  const char* Error() const { return error_; }
  QString Path(const QString& name) const { return dir_.filePath(name); }
  bool ReadOnly(bool on) {
    return ::mount("tmpfs", Mount().constData(), "tmpfs", MS_REMOUNT | (on ? MS_RDONLY : 0), nullptr) == 0;
  }
  // Takes every free block; Release gives them back.
  void Fill() {
    QFile filler(Path("filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return;
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
  }
  void Release() { QFile::remove(Path("filler")); }

 private:
  QByteArray Mount() const { return QFile::encodeName(dir_.path()); }
  QTemporaryDir dir_;
  bool mounted_ = false;
  const char* error_ = "";
};

}  // namespace kestrova::archive::testing
