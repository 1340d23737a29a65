/*
 * Vintaro: the Kestrova barometric sensor (USB HID 0C45:7405) for other programs.
 *
 * Usage:
 *
 *     int32_t handle = VintaroGetHandle();
 *     if (handle != VINTARO_NO_DEVICE) {
 *         double hPa, degC;
 *         GetPressureAndTemperature(handle, 3, &hPa, &degC);
 *         VintaroClose(handle);
 *     }
 *
 * Readings already include the two offsets stored in the sensor. A function
 * that gets no reading (no device, no answer, the device was unplugged)
 * leaves its output variables as they were, so a caller can preset them
 * (for example to NaN) to tell. The functions wait for the sensor on the
 * calling thread and are meant to be called from one thread at a time.
 *
 * Messages ("Can not set offset", "Value must be between -7.9 and +8") are
 * shown to the user as a modal notice and written to standard error; set
 * the environment variable VINTARO_NO_DIALOG=1 to keep them on standard
 * error alone.
 */
#ifndef VINTARO_H
#define VINTARO_H

#include <stdint.h>

#define VINTARO_VERSION_MAJOR 1
#define VINTARO_VERSION_MINOR 0
#define VINTARO_VERSION_PATCH 0
#define VINTARO_VERSION_STRING "1.0.0"
#define VINTARO_MAKE_VERSION(major, minor, patch) (((major) << 16) | ((minor) << 8) | (patch))
#define VINTARO_VERSION VINTARO_MAKE_VERSION(VINTARO_VERSION_MAJOR, VINTARO_VERSION_MINOR, VINTARO_VERSION_PATCH)

/* The handle value that means "no device". */
#define VINTARO_NO_DEVICE (-1)

/* Calling convention of the exported functions: stdcall on 32-bit Windows. */
#if defined(_WIN32) && !defined(_WIN64)
#define VINTARO_CALL __stdcall
#else
#define VINTARO_CALL
#endif

#if defined(_WIN32)
#if defined(VINTARO_BUILDING)
#define VINTARO_EXPORT __declspec(dllexport)
#else
#define VINTARO_EXPORT __declspec(dllimport)
#endif
#elif defined(__GNUC__) && defined(VINTARO_BUILDING)
#define VINTARO_EXPORT __attribute__((visibility("default")))
#else
#define VINTARO_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Finds the sensor (the first HID device with vendor ID 0C45 or product ID
 * 7405 that opens; an interface of such a device that carries another kind
 * of report than the vendor's own, a keyboard's, is not the sensor), opens
 * it and reads its coefficients and offsets. Returns a handle, or
 * VINTARO_NO_DEVICE when none was found or this user may not open it. */
VINTARO_EXPORT int32_t VINTARO_CALL VintaroGetHandle(void);

/* One reading at the given oversampling (0..3; higher takes longer and is
 * less noisy; any other value is refused): pressure in hPa and temperature
 * in degrees Celsius, offsets included. Each handle reads with the
 * calibration and offsets of its own device. Nothing is written when no
 * reading is produced. */
VINTARO_EXPORT void VINTARO_CALL GetPressureAndTemperature(int32_t handle, uint8_t oversampling, double* pressure,
                                                           double* temperature);

/* The offsets stored in the sensor: pressure in hPa, temperature in degrees
 * Celsius, multiples of 1/16. Nothing is written when the sensor does not answer. */
VINTARO_EXPORT void VINTARO_CALL VintaroGetOffsets(int32_t handle, double* pressure, double* temperature);

/* Stores new offsets in the sensor, each rounded to 1/16 and between -7.9
 * and +8. Values out of range are refused with a notice to the user and
 * nothing is sent; so is a handle without a device (VINTARO_NO_DEVICE is
 * refused as such before the values are looked at). */
VINTARO_EXPORT void VINTARO_CALL VintaroSetOffsets(int32_t handle, double pressure, double temperature);

/* Closes the handle. Closing VINTARO_NO_DEVICE or a closed handle does nothing. */
VINTARO_EXPORT void VINTARO_CALL VintaroClose(int32_t handle);

#ifdef __cplusplus
}
#endif

#endif /* VINTARO_H */
