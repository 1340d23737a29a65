/* vintaro-read: pressure and temperature from the sensor through libvintaro. */
#include <errno.h>
#include <getopt.h>
#include <math.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <algorithm>

#include "platform/hid/hid_platforms.h"
#include "sensor/hid_unit.h"
#include "sensor/offset_code.h"
#include "vintaro.h"

enum {
  kExitOk = 0,
  kExitFailed = 1, /* a reading or the new offsets did not come through */
  kExitUsage = 2,
  kExitNoSensor = 3,
  kExitNoAccess = 4, /* a sensor is plugged in, but this user may not open it */
};

static const char kUsage[] =
    "Usage: vintaro-read [OPTION]...\n"
    "Reads air pressure (hPa) and temperature (degrees C) from the sensor.\n"
    "\n"
    "  -o, --oversampling N   pressure oversampling 0..3 (default 3)\n"
    "  -n, --count N          take N readings (default 1; 0 reads until interrupted)\n"
    "  -i, --interval S       seconds between readings (default 1)\n"
    "      --offsets          print the offsets stored in the sensor\n"
    "      --set-offsets P,T  store the pressure offset P (hPa) and the temperature\n"
    "                         offset T (degrees C), each -7.9..8 in steps of 1/16,\n"
    "                         and print the offsets the sensor then holds\n"
    "  -h, --help             show this help\n"
    "  -V, --version          show the version\n"
    "\n"
    "With --offsets or --set-offsets no reading is taken unless --count is given.\n"
    "Readings include the stored offsets.\n"
    "\n"
    "Exit status: 0 ok, 1 no reading or offsets not taken, 2 usage error,\n"
    "3 no sensor found, 4 a sensor found that this user may not open.\n";

static volatile sig_atomic_t g_stop = 0;

static void OnSignal(int sig) {
  (void)sig;
  g_stop = 1;
}

static int UsageError(const char* what, const char* value) {
  if (value)
    fprintf(stderr, "vintaro-read: %s: '%s'\n", what, value);
  else
    fprintf(stderr, "vintaro-read: %s\n", what);
  fprintf(stderr, "Try 'vintaro-read --help'.\n");
  return kExitUsage;
}

static int ParseLong(const char* text, long min, long max, long* out) {
  char* end = NULL;
  errno = 0;
  const long v = strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < min || v > max) return 0;
  *out = v;
  return 1;
}

static int ParseDouble(const char* text, char stop, double* out, const char** rest) {
  char* end = NULL;
  errno = 0;
  const double v = strtod(text, &end);
  if (errno != 0 || end == text || *end != stop || !isfinite(v)) return 0;
  *out = v;
  if (rest) *rest = end;
  return 1;
}

/* The value the sensor keeps for an offset: the nearest sixteenth, ties to even. */
static double Sixteenths(double v) { return nearbyint(v * 16.0) / 16.0; }

static void SleepSeconds(double seconds) {
  struct timespec ts;
  ts.tv_sec = (time_t)seconds;
  ts.tv_nsec = (long)((seconds - (double)ts.tv_sec) * 1e9);
  while (!g_stop && nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

/* Why the library gave no handle: the same search as its own, which also
 * sees a sensor that this user may not open. */
static int NoHandle(void) {
  const kestrova::sensor::HidAccess access{&kestrova::platform::SystemHidPlatform(), {}};
  const auto found = kestrova::sensor::FindSensors(access, /*matchEither=*/true);
  const bool noneOpens = std::none_of(found.begin(), found.end(), [](const auto& s) { return s.opens; });
  if (!found.empty() && noneOpens) {
    fprintf(stderr,
            "vintaro-read: the sensor %s is plugged in, but this user may not open it.\n"
            "Install the udev rule 69-kestrova-sensor.rules and plug the sensor in again;\n"
            "'kestrova --check-sensor' tells more.\n",
            found.front().listed.path.c_str());
    return kExitNoAccess;
  }
  fprintf(stderr, "no sensor found\n");
  return kExitNoSensor;
}

int main(int argc, char** argv) {
  enum { kOptOffsets = 256, kOptSetOffsets };
  static const struct option options[] = {
      {"oversampling", required_argument, NULL, 'o'},
      {"count", required_argument, NULL, 'n'},
      {"interval", required_argument, NULL, 'i'},
      {"offsets", no_argument, NULL, kOptOffsets},
      {"set-offsets", required_argument, NULL, kOptSetOffsets},
      {"help", no_argument, NULL, 'h'},
      {"version", no_argument, NULL, 'V'},
      {NULL, 0, NULL, 0},
  };

  long oversampling = 3;
  long count = 1;
  int countGiven = 0;
  double interval = 1.0;
  int showOffsets = 0;
  int setOffsets = 0;
  double newPressure = 0, newTemperature = 0;

  opterr = 0;
  int c;
  while ((c = getopt_long(argc, argv, ":o:n:i:hV", options, NULL)) != -1) {
    switch (c) {
      case 'o':
        if (!ParseLong(optarg, 0, 3, &oversampling)) return UsageError("oversampling must be 0, 1, 2 or 3", optarg);
        break;
      case 'n':
        if (!ParseLong(optarg, 0, 1000000000L, &count))
          return UsageError("count must be a whole number from 0", optarg);
        countGiven = 1;
        break;
      case 'i':
        if (!ParseDouble(optarg, '\0', &interval, NULL) || interval < 0 || interval > 86400)
          return UsageError("interval must be 0..86400 seconds", optarg);
        break;
      case kOptOffsets: showOffsets = 1; break;
      case kOptSetOffsets: {
        const char* rest = NULL;
        if (!ParseDouble(optarg, ',', &newPressure, &rest) || !ParseDouble(rest + 1, '\0', &newTemperature, NULL))
          return UsageError("--set-offsets wants PRESSURE,TEMPERATURE", optarg);
        setOffsets = 1;
        break;
      }
      case 'h': fputs(kUsage, stdout); return kExitOk;
      case 'V': printf("vintaro-read %s\n", VINTARO_READ_VERSION); return kExitOk;
      case ':': return UsageError("option needs a value", argv[optind - 1]);
      default: return UsageError("unknown option", argv[optind - 1]);
    }
  }
  if (optind < argc) return UsageError("unexpected argument", argv[optind]);
  const int takeReadings = countGiven || (!showOffsets && !setOffsets);

  const int32_t handle = VintaroGetHandle();
  if (handle == VINTARO_NO_DEVICE) return NoHandle();

  int result = kExitOk;
  if (setOffsets) VintaroSetOffsets(handle, newPressure, newTemperature);
  if (showOffsets || setOffsets) {
    double p = NAN, t = NAN;
    VintaroGetOffsets(handle, &p, &t);
    if (isnan(p)) {
      fprintf(stderr, "vintaro-read: no answer from the sensor\n");
      result = kExitFailed;
    } else {
      printf("offsets %+.4f hPa %+.4f C\n", p, t);
    }
    /* An offset out of range is refused by the library with a notice of its own. */
    if (setOffsets && !isnan(p) &&
        /* The range the library checks, by the sensor code's own rule. */
        (!kestrova::sensor::OffsetInRange(newPressure) || !kestrova::sensor::OffsetInRange(newTemperature) ||
         p != Sixteenths(newPressure) || t != Sixteenths(newTemperature))) {
      fprintf(stderr, "vintaro-read: the sensor did not take the offsets\n");
      result = kExitFailed;
    }
  }

  if (takeReadings) {
    signal(SIGINT, OnSignal);
    signal(SIGTERM, OnSignal);
    for (long i = 0; (count == 0 || i < count) && !g_stop; ++i) {
      if (i > 0) SleepSeconds(interval);
      if (g_stop) break;
      double pressure = NAN, temperature = NAN;
      GetPressureAndTemperature(handle, (uint8_t)oversampling, &pressure, &temperature);
      if (isnan(pressure)) {
        fprintf(stderr, "vintaro-read: no reading from the sensor\n");
        result = kExitFailed;
        continue;
      }
      printf("%.2f hPa %.2f C\n", pressure, temperature);
      fflush(stdout);
    }
  }

  VintaroClose(handle);
  return result;
}
