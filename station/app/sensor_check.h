// `kestrova --check-sensor`: for the user whose sensor is not found, why.
// Every device with the sensor's IDs (node, vendor, product, serial,
// interface), whether this user may open it and whether another program
// holds its exchange lock; the devices that look like it but are not; the
// udev rule; one reading of the sensor the station would take; then one
// plain sentence that says what to do. No display is needed.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "language/language.h"
#include "sensor/hid_unit.h"
#include "sensor/protocol.h"
#include "sensor/sensor_types.h"

namespace kestrova::station {

// The folders udev reads its rules from, the one that wins a file name first.
QStringList UdevRuleFolders();

// The rules file that names the sensor's IDs, as udev would read it.
struct UdevRule {
  QStringList folders;  // where it was looked for
  QString file;         // the file; empty when no rules file names the sensor
  QString switchedOff;  // a file that masks the sensor's rule (empty, or a link to /dev/null)
  // The file is read after 73-seat-late.rules, where the user at the screen
  // is let in: its access then comes too late.
  bool tooLate = false;
};

// Looks through `folders` (the first wins a file name, as in udev).
UdevRule FindUdevRule(const QStringList& folders);

struct SensorCheckSeams {
  sensor::HidAccess hid;  // where the sensor is looked for
  QStringList ruleFolders = UdevRuleFolders();
  sensor::WaitFunction wait = sensor::PlainWait;
};

struct SensorCheck {
  struct Sensor {
    sensor::HidListed listed;
    bool opens = false;
    std::optional<bool> lockHeld;  // nullopt: not opened, or the node cannot be locked
  };
  // A device with one of the sensor's IDs, or its IDs on another interface.
  struct Other {
    sensor::HidListed listed;
  };
  enum class Reading { NotTaken, Taken, NoAnswer, KeptBusy, Gone };

  std::vector<Sensor> sensors;  // both IDs, in listing order
  std::vector<Other> others;
  UdevRule rule;
  Reading reading = Reading::NotTaken;
  QString readFrom;              // the node read: the first sensor that opens
  sensor::SensorReading values;  // offsets included
  sensor::SensorOffsets offsets;
};

// Looks, opens and reads once (about 30 ms of the sensor's waits).
SensorCheck CheckSensor(const SensorCheckSeams& seams);

// The report, one line each, ending in the sentence that says what to do.
QString SensorCheckText(const SensorCheck& check, language::Language language);

// 0 when a sensor gave a reading; 1 none is plugged in; 3 one is, but this
// user may not open it; 4 it opens but gives no reading.
int SensorCheckExitStatus(const SensorCheck& check);
inline constexpr int kCheckSensorNoSensor = 1;
inline constexpr int kCheckSensorNoAccess = 3;
inline constexpr int kCheckSensorNoReading = 4;

// The command: the system's devices (and the simulated ones of
// KESTROVA_SIM_DIR), the language of the station's settings file (English
// without one, as the station), the report on standard output. Returns the
// exit status.
int RunSensorCheck(int argc, char** argv);

}  // namespace kestrova::station
