#!/usr/bin/env python3
"""Pressure and temperature from the Kestrova sensor through libvintaro.

Runs as it is: prints the offsets stored in the sensor and one reading.
The library is looked up as libvintaro.so.1 unless VINTARO_LIBRARY names
the file. Exit status: 0 ok, 1 no reading, 3 no sensor found.
"""
import ctypes
import math
import os
import sys

NO_DEVICE = -1


def load_vintaro(path=None):
    """Loads the library and declares the five functions' types."""
    path = path or os.environ.get("VINTARO_LIBRARY") or "libvintaro.so.1"
    # On 32-bit Windows the functions use stdcall: ctypes.WinDLL("vintaro.dll").
    lib = ctypes.CDLL(path)
    double_p = ctypes.POINTER(ctypes.c_double)

    lib.VintaroGetHandle.argtypes = []
    lib.VintaroGetHandle.restype = ctypes.c_int32

    lib.GetPressureAndTemperature.argtypes = [ctypes.c_int32, ctypes.c_uint8, double_p, double_p]
    lib.GetPressureAndTemperature.restype = None

    lib.VintaroGetOffsets.argtypes = [ctypes.c_int32, double_p, double_p]
    lib.VintaroGetOffsets.restype = None

    lib.VintaroSetOffsets.argtypes = [ctypes.c_int32, ctypes.c_double, ctypes.c_double]
    lib.VintaroSetOffsets.restype = None

    lib.VintaroClose.argtypes = [ctypes.c_int32]
    lib.VintaroClose.restype = None
    return lib


def read(lib, handle, oversampling=3):
    """One reading (hPa, degrees C), offsets included; None when none came."""
    pressure = ctypes.c_double(math.nan)
    temperature = ctypes.c_double(math.nan)
    lib.GetPressureAndTemperature(handle, oversampling, ctypes.byref(pressure),
                                  ctypes.byref(temperature))
    if math.isnan(pressure.value):
        return None
    return pressure.value, temperature.value


def offsets(lib, handle):
    """The offsets stored in the sensor (hPa, degrees C); None when it did not answer."""
    pressure = ctypes.c_double(math.nan)
    temperature = ctypes.c_double(math.nan)
    lib.VintaroGetOffsets(handle, ctypes.byref(pressure), ctypes.byref(temperature))
    if math.isnan(pressure.value):
        return None
    return pressure.value, temperature.value


def main():
    lib = load_vintaro()
    handle = lib.VintaroGetHandle()
    if handle == NO_DEVICE:
        print("no sensor found", file=sys.stderr)
        return 3
    try:
        stored = offsets(lib, handle)
        if stored:
            print("offsets: pressure %+.4f hPa, temperature %+.4f C" % stored)
        reading = read(lib, handle, oversampling=3)
        if reading is None:
            print("no reading from the sensor", file=sys.stderr)
            return 1
        print("pressure: %.2f hPa, temperature: %.2f C" % reading)
        return 0
    finally:
        lib.VintaroClose(handle)


if __name__ == "__main__":
    sys.exit(main())
