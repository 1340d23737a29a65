#!/usr/bin/env python3
"""The page's first paint in headless chromium on loopback (goal: under 500 ms).

Starts the test station (web_test_station, with a day of measurements and a
year of history), loads the page twenty times in one browser with its cache
off, and reports the first paint, the first contentful paint and the moment
the page had its values, graphs and history (all from the start of the
navigation), for a phone's screen and a desktop's.

    first_paint.py --station build/tests/web/web_test_station
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "web"))
import browser_test  # noqa: E402  (the browser set-up of the browser test)

from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402


def measure(driver, url, runs):
    driver.execute_cdp_cmd("Network.enable", {})
    driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
    figures = {"first-paint": [], "first-contentful-paint": [], "values and graphs": []}
    for _ in range(runs):
        driver.get("about:blank")
        driver.get(url)
        WebDriverWait(driver, 30, poll_frequency=0.05).until(
            lambda d: d.execute_script("return performance.getEntriesByName('kestrova-ready').length > 0"))
        paints = driver.execute_script(
            "return Object.fromEntries(performance.getEntriesByType('paint').map(e => [e.name, e.startTime]))")
        for name in ("first-paint", "first-contentful-paint"):
            figures[name].append(paints.get(name, float("nan")))
        figures["values and graphs"].append(
            driver.execute_script("return performance.getEntriesByName('kestrova-ready')[0].startTime"))
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--station", required=True)
    parser.add_argument("--runs", type=int, default=20)
    args = parser.parse_args()
    browser_test.ARGS = args
    station = browser_test.Station("--history")
    try:
        for screen in (browser_test.PHONE, browser_test.DESKTOP):
            profile = tempfile.mkdtemp(prefix="kestrova-chromium-")
            driver = browser_test.browser(screen, profile)
            try:
                figures = measure(driver, station.url, args.runs)
            finally:
                driver.quit()
                shutil.rmtree(profile, ignore_errors=True)
            print("page on a %s's screen, %d loads, cache off:" % (screen["name"], args.runs))
            for name, values in figures.items():
                values = sorted(values)
                print("  %-24s median %6.1f ms, p95 %6.1f ms, max %6.1f ms%s" % (
                    name, statistics.median(values), values[int(0.95 * (len(values) - 1))], values[-1],
                    "  (goal < 500 ms)" if name == "first-paint" else ""))
    finally:
        station.close()


if __name__ == "__main__":
    main()
