/* A program that uses the installed Vintaro as any host would: built with
 * "pkg-config vintaro", linked against libvintaro.so.1.
 *
 *   vintaro_host none         no sensor: the handle is VINTARO_NO_DEVICE and
 *                             the functions leave their outputs as they were
 *   vintaro_host HPA DEGC     a sensor that reads HPA and DEGC (within the
 *                             chip's resolution)
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vintaro.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const int32_t handle = VintaroGetHandle();
  double pressure = NAN, temperature = NAN;
  double pressureOffset = NAN, temperatureOffset = NAN;
  GetPressureAndTemperature(handle, 3, &pressure, &temperature);
  VintaroGetOffsets(handle, &pressureOffset, &temperatureOffset);
  VintaroClose(handle);
  printf("library %s, handle %d, %.2f hPa %.2f C, offsets %.4f %.4f\n", VINTARO_VERSION_STRING, (int)handle, pressure,
         temperature, pressureOffset, temperatureOffset);

  if (strcmp(argv[1], "none") == 0) {
    return handle == VINTARO_NO_DEVICE && isnan(pressure) && isnan(temperature) && isnan(pressureOffset) &&
                   isnan(temperatureOffset)
               ? 0
               : 1;
  }
  if (argc < 3) return 2;
  const double wantPressure = atof(argv[1]), wantTemperature = atof(argv[2]);
  return handle != VINTARO_NO_DEVICE && fabs(pressure - wantPressure) < 0.1 &&
                 fabs(temperature - wantTemperature) < 0.1 && pressureOffset == 0.0 && temperatureOffset == 0.0
             ? 0
             : 1;
}
