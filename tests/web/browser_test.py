#!/usr/bin/env python3
"""The station's page in a real browser (headless chromium through selenium).

A test station (web_test_station) serves the page with a day of
measurements and a year of history. For a phone's screen and a desktop's, in
English and in Dutch, the page must show the station's values, take a new
measurement from the event stream without a reload and draw the history with
its band. The exported folder, served by a plain static server, must show the
same and follow a new measurement by reading its documents again. Every
screen is saved as a picture in --screenshots.
"""

import argparse
import base64
import datetime
import decimal
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

ARGS = None

PHONE = {"name": "phone", "width": 390, "height": 844}
DESKTOP = {"name": "desktop", "width": 1280, "height": 900}

TEXTS = {
    "en": {"title": "Weather station", "pressure": "Air pressure", "band": "lowest to highest", "decimal": "."},
    "nl": {"title": "Weerstation", "pressure": "Luchtdruk", "band": "laagste tot hoogste", "decimal": ","},
}


class Station:
    """The test station process: started with its options, ended at close."""

    def __init__(self, *options):
        self.process = subprocess.Popen(
            [ARGS.station, *options], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if not line.startswith("port "):
            self.close()
            raise RuntimeError("the test station did not start: %r" % line)
        self.port = int(line.split()[1])
        self.url = "http://127.0.0.1:%d/" % self.port
        self.pressure = 1013.25  # the latest measurement's


    def command(self, text):
        self.process.stdin.write(text + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().strip()
        if answer != "ok":
            raise RuntimeError("the test station answered %r to %r" % (answer, text))
        if text.startswith("measure "):
            self.pressure = float(text.split()[1])

    def close(self):
        if self.process.poll() is None:
            try:
                self.process.stdin.write("quit\n")
                self.process.stdin.flush()
                self.process.wait(timeout=10)
            except (BrokenPipeError, subprocess.TimeoutExpired):
                self.process.kill()
                self.process.wait()
        for pipe in (self.process.stdin, self.process.stdout):
            try:
                pipe.close()
            except BrokenPipeError:
                pass


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def browser(screen, profile):
    options = Options()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--disable-dev-shm-usage", "--user-data-dir=" + profile):
        options.add_argument(flag)
    if screen is PHONE:
        options.add_experimental_option("mobileEmulation", {
            "deviceMetrics": {"width": screen["width"], "height": screen["height"], "pixelRatio": 2, "touch": True},
            "userAgent": "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) "
                         "Chrome/120.0 Mobile Safari/537.36"})
    else:
        options.add_argument("--window-size=%d,%d" % (screen["width"], screen["height"]))
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    service = Service(shutil.which("chromedriver") or "/usr/bin/chromedriver")
    return webdriver.Chrome(service=service, options=options)


def save_page(driver, name):
    """The whole page, not only what fits the screen."""
    os.makedirs(ARGS.screenshots, exist_ok=True)
    metrics = driver.execute_cdp_cmd("Page.getLayoutMetrics", {})
    size = metrics["cssContentSize"]
    shot = driver.execute_cdp_cmd("Page.captureScreenshot", {
        "format": "png", "captureBeyondViewport": True,
        "clip": {"x": 0, "y": 0, "width": size["width"], "height": size["height"], "scale": 1}})
    path = os.path.join(ARGS.screenshots, name + ".png")
    with open(path, "wb") as f:
        f.write(base64.b64decode(shot["data"]))
    return path


class PageTest(unittest.TestCase):
    def setUp(self):
        self.cleanups = []

    def tearDown(self):
        for cleanup in reversed(self.cleanups):
            cleanup()

    def open_browser(self, screen):
        """A browser with a fresh profile; ended by close_browser or at the end of the test."""
        profile = tempfile.mkdtemp(prefix="kestrova-chromium-")
        driver = browser(screen, profile)

        def end():
            driver.quit()
            shutil.rmtree(profile, ignore_errors=True)
        driver.end = end
        self.cleanups.append(end)
        return driver

    def close_browser(self, driver):
        self.cleanups.remove(driver.end)
        driver.end()

    def wait(self, driver, condition, what, timeout=15):
        try:
            return WebDriverWait(driver, timeout, poll_frequency=0.1).until(lambda d: condition(d))
        except Exception:
            self.fail("waited in vain for " + what)

    def text(self, driver, element_id):
        return driver.find_element(By.ID, element_id).text

    def number(self, value, language):
        # As the station writes it: one decimal, halves away from zero.
        text = str(decimal.Decimal(repr(value)).quantize(decimal.Decimal("0.1"), rounding=decimal.ROUND_HALF_UP))
        return text.replace(".", TEXTS[language]["decimal"])

    def check_no_reload_and_only_local_files(self, driver, base):
        self.assertEqual(driver.execute_script("return window.__sameLoad"), 1, "the page was loaded again")
        resources = driver.execute_script("return performance.getEntriesByType('resource').map(e => e.name)")
        for resource in resources:
            self.assertTrue(resource.startswith(base), "the page fetched %s from elsewhere" % resource)

    def check_live_page(self, station, screen, language):
        station.command("language " + language)
        driver = self.open_browser(screen)
        try:
            self.check_live_page_in(driver, station, screen, language)
        finally:
            # One browser at a time on a small machine.
            self.close_browser(driver)

    def check_live_page_in(self, driver, station, screen, language):
        driver.get(station.url)
        self.wait(driver, lambda d: d.execute_script("return document.body.dataset.ready === 'true'"), "the page")
        words = TEXTS[language]
        self.assertEqual(driver.find_element(By.TAG_NAME, "h1").text, words["title"])
        self.assertEqual(driver.execute_script("return document.documentElement.lang"), language)
        self.assertEqual(self.text(driver, "pressure-value"), self.number(station.pressure, language))
        self.assertEqual(self.text(driver, "pressure-label"), words["pressure"])
        current = json.load(urllib.request.urlopen(station.url + "api/current"))
        self.assertIn(current["time"][:19].replace("T", " "), self.text(driver, "measured"))
        self.assertTrue(driver.find_element(By.CSS_SELECTOR, "#pressure-chart canvas").is_displayed())

        # A new measurement arrives without a reload.
        driver.execute_script("window.__sameLoad = 1")
        pressure = 1021.46 if language == "en" else 995.04
        station.command("measure %.2f 23.71" % pressure)
        self.wait(driver, lambda d: self.text(d, "pressure-value") == self.number(pressure, language),
                  "the new measurement on the page")
        self.assertEqual(self.text(driver, "temperature-value"), self.number(23.71, language))
        rotation = driver.find_element(By.ID, "needle").get_attribute("transform")
        self.assertNotEqual(rotation, "rotate(315 100 100)")
        self.check_no_reload_and_only_local_files(driver, station.url)
        save_page(driver, "live-%s-%s-day" % (screen["name"], language))

        # The history, with its band from the lowest to the highest value.
        week = driver.find_element(By.CSS_SELECTOR, "button[data-range='week']")
        self.assertTrue(week.is_displayed())
        week.click()
        self.wait(driver, lambda d: d.find_element(By.ID, "band-note").is_displayed(), "the week's graph")
        self.assertIn(words["band"], self.text(driver, "band-note"))
        driver.find_element(By.CSS_SELECTOR, "button[data-range='year']").click()
        self.wait(driver, lambda d: d.find_element(By.CSS_SELECTOR, "button[data-range='year']")
                  .get_attribute("class") == "selected", "the year's graph")
        time.sleep(0.5)
        save_page(driver, "live-%s-%s-year" % (screen["name"], language))
        errors = [e for e in driver.get_log("browser") if e["level"] == "SEVERE"]
        self.assertEqual(errors, [], "the page reported errors")

    def test_live_page_on_phone_and_desktop_in_english_and_dutch(self):
        station = Station("--history")
        self.cleanups.append(station.close)
        for screen in (PHONE, DESKTOP):
            for language in ("en", "nl"):
                with self.subTest(screen=screen["name"], language=language):
                    self.check_live_page(station, screen, language)

    def test_language_follows_the_station_without_a_reload(self):
        station = Station()
        self.cleanups.append(station.close)
        driver = self.open_browser(DESKTOP)
        driver.get(station.url)
        self.wait(driver, lambda d: d.execute_script("return document.body.dataset.ready === 'true'"), "the page")
        driver.execute_script("window.__sameLoad = 1")
        self.assertEqual(driver.find_element(By.TAG_NAME, "h1").text, "Weather station")
        # Without history the page offers only the day.
        self.assertFalse(driver.find_element(By.CSS_SELECTOR, "button[data-range='week']").is_displayed())
        station.command("language nl")
        self.wait(driver, lambda d: d.find_element(By.TAG_NAME, "h1").text == "Weerstation", "the Dutch page")
        self.assertEqual(self.text(driver, "pressure-value"), "1013,3")
        self.check_no_reload_and_only_local_files(driver, station.url)

    def test_the_pressure_chosen_leads_and_gaps_break_the_lines(self):
        station = Station("--history")
        self.cleanups.append(station.close)
        driver = self.open_browser(DESKTOP)
        driver.get(station.url)
        self.wait(driver, lambda d: d.execute_script("return document.body.dataset.ready === 'true'"), "the page")
        # No pressure chosen: the station pressure in hPa, and no second one.
        self.assertEqual(self.text(driver, "pressure-unit"), "hPa")
        self.assertEqual(self.text(driver, "dial-unit"), "hPa")
        self.assertFalse(driver.find_element(By.ID, "station-pressure").is_displayed())

        # The sea-level pressure in inHg, named, with the station pressure beside it.
        station.command("shown sea-level 30.1234 inHg 1020.10")
        station.command("measure 1012.34 20.5")
        self.wait(driver, lambda d: self.text(d, "pressure-value") == "30.12", "the pressure chosen")
        self.assertEqual(self.text(driver, "pressure-unit"), "inHg")
        self.assertEqual(self.text(driver, "dial-unit"), "QFF inHg")
        self.assertIn("(QFF)", self.text(driver, "pressure-kind"))
        self.assertEqual(self.text(driver, "station-pressure"), "at the station: 1012.3 hPa")
        # The dial's scale is in inches now: 27 to 33.
        labels = driver.execute_script(
            "return [...document.querySelectorAll('#dial-ticks text')].map(t => t.textContent)")
        self.assertEqual(labels, ["27", "28", "29", "30", "31", "32", "33"])
        # The day's graph keeps the station pressure.
        last = driver.execute_script("const rows = window.kestrova.chartData('pressure'); return rows[rows.length - 1][1]")
        self.assertAlmostEqual(last, 1012.34, places=2)
        save_page(driver, "chosen-pressure-desktop")

        # The page's gap rule is the station's: the same cases, the same breaks.
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "gap_rule_cases.json")) as f:
            cases = json.load(f)["cases"]
        for case in cases:
            with self.subTest(case=case["name"]):
                breaks = driver.execute_script(
                    "return window.kestrova.lineBreaks(arguments[0].map(s => s * 1000), arguments[1] * 1000)",
                    case["times"], case["now"])
                self.assertEqual([i for i, b in enumerate(breaks) if b], case["breaks"])

        # An hour without measurements: no line across it, on the day and on the week.
        minutes = datetime.datetime.now().hour * 60 + datetime.datetime.now().minute
        if minutes >= 180:
            station.command("gap %d %d" % (minutes // 4, minutes // 4 + 60))
            driver.refresh()
            self.wait(driver, lambda d: d.execute_script("return document.body.dataset.ready === 'true'"), "the page")
            empty = driver.execute_script(
                "return window.kestrova.chartData('pressure').filter(r => r[1] === null).length")
            self.assertEqual(empty, 1, "one break where the hour is missing")
        driver.find_element(By.CSS_SELECTOR, "button[data-range='year']").click()
        self.wait(driver, lambda d: d.find_element(By.ID, "band-note").is_displayed(), "the year's graph")
        breaks = driver.execute_script(
            "return window.kestrova.chartData('temperature').filter(r => r[1][1] === null).length")
        # The fake history leaves no day out: the year's buckets follow each other.
        self.assertEqual(breaks, 0)
        errors = [e for e in driver.get_log("browser") if e["level"] == "SEVERE"]
        self.assertEqual(errors, [], "the page reported errors")

    def test_values_that_stopped_coming_are_shown_as_stale(self):
        folder = tempfile.mkdtemp(prefix="kestrova-export-")
        self.cleanups.append(lambda: shutil.rmtree(folder, ignore_errors=True))
        # Measuring every 2 seconds: stale after 5 without a measurement.
        station = Station("--export", folder, "--interval", "2")
        self.cleanups.append(station.close)
        port = free_port()
        static = subprocess.Popen([sys.executable, "-m", "http.server", "--bind", "127.0.0.1", str(port),
                                   "--directory", folder], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def stop_static():
            static.terminate()
            static.wait()
        self.cleanups.append(stop_static)
        url = "http://127.0.0.1:%d/" % port
        for _ in range(100):
            try:
                urllib.request.urlopen(url + "data/current.json")
                break
            except OSError:
                time.sleep(0.1)
        # The exported copy, which no station updates once the station stops:
        # the page's own clock says the values are old.
        for screen in (PHONE, DESKTOP):
            with self.subTest(screen=screen["name"]):
                station.command("measure 1011.11 19.0")
                driver = self.open_browser(screen)
                try:
                    driver.get(url)
                    self.wait(driver, lambda d: d.execute_script("return document.body.dataset.ready === 'true'"),
                              "the page")
                    self.wait(driver, lambda d: d.execute_script("return document.body.dataset.stale") == "true",
                              "the values shown as stale", timeout=30)
                    self.assertIn("No new measurement since", self.text(driver, "stopped"))
                    self.assertIn("s ago", self.text(driver, "stopped"))
                    self.assertIn("stale", driver.find_element(By.ID, "barometer").get_attribute("class"))
                    save_page(driver, "stale-%s" % screen["name"])
                    station.command("measure 1011.22 19.0")
                    self.wait(driver, lambda d: d.execute_script("return document.body.dataset.stale") == "false",
                              "current values again", timeout=30)
                    self.assertFalse(driver.find_element(By.ID, "stopped").is_displayed())
                finally:
                    self.close_browser(driver)

    def test_exported_folder_on_a_static_server(self):
        folder = tempfile.mkdtemp(prefix="kestrova-export-")
        self.cleanups.append(lambda: shutil.rmtree(folder, ignore_errors=True))
        station = Station("--history", "--export", folder, "--interval", "2", "--language", "nl")
        self.cleanups.append(station.close)
        port = free_port()
        static = subprocess.Popen([sys.executable, "-m", "http.server", "--bind", "127.0.0.1", str(port),
                                   "--directory", folder], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def stop_static():
            static.terminate()
            static.wait()
        self.cleanups.append(stop_static)
        url = "http://127.0.0.1:%d/" % port
        for _ in range(100):
            try:
                urllib.request.urlopen(url + "data/current.json")
                break
            except OSError:
                time.sleep(0.1)

        for screen in (PHONE, DESKTOP):
            with self.subTest(screen=screen["name"]):
                driver = self.open_browser(screen)
                try:
                    self.check_exported_page(driver, station, screen, url)
                finally:
                    self.close_browser(driver)

    def check_exported_page(self, driver, station, screen, url):
        driver.get(url)
        self.wait(driver, lambda d: d.execute_script("return document.body.dataset.ready === 'true'"),
                  "the exported page")
        self.assertEqual(driver.find_element(By.TAG_NAME, "h1").text, "Weerstation")
        self.assertEqual(self.text(driver, "pressure-value"), self.number(station.pressure, "nl"))
        driver.execute_script("window.__sameLoad = 1")
        pressure = 1002.71 if screen is PHONE else 1004.18
        station.command("measure %.2f 12.34" % pressure)
        self.wait(driver, lambda d: self.text(d, "pressure-value") == self.number(pressure, "nl"),
                  "the new measurement read from the folder")
        self.check_no_reload_and_only_local_files(driver, url)
        self.assertTrue(driver.find_element(By.CSS_SELECTOR, "button[data-range='month']").is_displayed())
        save_page(driver, "export-%s-nl" % screen["name"])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--station", required=True)
    parser.add_argument("--screenshots", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
