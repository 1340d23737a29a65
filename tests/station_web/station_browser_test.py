#!/usr/bin/env python3
"""The station's page in a real browser, served by the real station.

The program (`kestrova --service`) measures every 5 seconds from the
simulated sensor process (`kestrova-sensor-sim`, its values drifting), in a
private home, with the web server on loopback and the exported folder set in
its settings file. Headless chromium (through selenium) loads the page at a
phone's width and a desktop's, in English and in Dutch (the station's
language, one run of the station each): the page must show the values the
station measured (its day journal has them), take the next measurement from
the event stream without a reload, and fetch nothing from elsewhere. The
exported folder, served by `python3 -m http.server`, must show the same and
follow the next measurement. A port another program holds gives a clear
status and the station measures on. Every screen is saved as a picture in
--screenshots.
"""

import argparse
import datetime
import decimal
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web"))
import browser_test  # noqa: E402  (the browser and screenshot helpers of the web server's own test)
from browser_test import DESKTOP, PHONE, TEXTS, browser, free_port, save_page  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

ARGS = None
TIME_ZONE = "Europe/Amsterdam"


def wait_for(condition, what, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError("waited in vain for " + what)


def get(url):
    with urllib.request.urlopen(url, timeout=5) as answer:
        return answer.read()


class StationHome:
    """A private home for one station: settings, runtime, journal, sensor and
    export folders, all removed at the end."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="kestrova-web-e2e-")
        for sub in (".config/Kestrova", "run", "tmp", "sim", "share", "site"):
            os.makedirs(os.path.join(self.root, sub), exist_ok=True)
        os.chmod(os.path.join(self.root, "run"), 0o700)
        self.site = os.path.join(self.root, "site")
        self.env = dict(os.environ)
        self.env.update({
            "HOME": self.root, "XDG_CONFIG_HOME": os.path.join(self.root, ".config"),
            "XDG_RUNTIME_DIR": os.path.join(self.root, "run"), "XDG_DATA_HOME": os.path.join(self.root, "share"),
            "TMPDIR": os.path.join(self.root, "tmp"), "KESTROVA_SIM_DIR": os.path.join(self.root, "sim"),
            "QT_QPA_PLATFORM": "offscreen", "LC_ALL": "C.UTF-8", "TZ": TIME_ZONE, "no_proxy": "*"})
        for name in ("XDG_STATE_HOME", "LANGUAGE"):
            self.env.pop(name, None)

    def write_settings(self, language, port, more=""):
        with open(os.path.join(self.root, ".config/Kestrova/Kestrova.ini"), "w", newline="") as f:
            f.write("[General]\r\nLanguage=%s\r\nMeasurementInterval=0\r\nAveraging=1\r\nSmoothing=0\r\n"
                    "[FTP]\r\nUploadInterval=-1\r\n"
                    "[Web]\r\nEnabled=1\r\nAddress=127.0.0.1\r\nPort=%d\r\nExportFolder=%s\r\n%s"
                    % (language, port, self.site, more))

    def journal(self):
        """The day journal's measurements by their second: (pressure, temperature)."""
        folder = os.path.join(self.root, ".local/state/kestrova")
        entries = {}
        for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
            with open(os.path.join(folder, name)) as f:
                for line in f.read().splitlines()[1:]:
                    fields = line.split("\t")
                    if len(fields) != 5:
                        continue
                    moment = datetime.datetime.fromisoformat(fields[0].replace("Z", "+00:00"))
                    entries[int(moment.timestamp())] = (float(fields[1]), float(fields[2]))
        return entries

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class Process:
    """A started program, ended (SIGTERM, then SIGKILL) at close."""

    def __init__(self, args, env, log):
        self.log = log
        with open(log, "w") as out:
            self.process = subprocess.Popen(args, env=env, stdout=out, stderr=subprocess.STDOUT)

    def output(self):
        with open(self.log) as f:
            return f.read()

    def running(self):
        return self.process.poll() is None

    def close(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        return self.process.returncode


class StationPageTest(unittest.TestCase):
    def setUp(self):
        self.cleanups = []
        self.home = StationHome()
        self.cleanups.append(self.home.remove)
        self.sim = sim = Process([ARGS.sim, "--dir", os.path.join(self.home.root, "sim"), "--name", "sensor",
                       "--pressure", "1008.43", "--temperature", "18.52", "--drift", "3"],
                      self.home.env, os.path.join(self.home.root, "sim.log"))
        self.cleanups.append(sim.close)
        wait_for(lambda: os.path.exists(os.path.join(self.home.root, "sim/sensor")), "the simulated sensor")

    def tearDown(self):
        for cleanup in reversed(self.cleanups):
            cleanup()

    def start_station(self, language, port, more=""):
        self.home.write_settings(language, port, more)
        station = Process([ARGS.station, "--service"], self.home.env, os.path.join(self.home.root, "station.log"))
        self.cleanups.append(station.close)
        return station

    def stop_station(self, station):
        self.cleanups.remove(station.close)
        self.assertEqual(station.close(), 0, station.output())

    def open_browser(self, screen):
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

    # ---- what the page shows ----

    @staticmethod
    def shown(value, language):
        """As the page writes a value: the JSON's two decimals, then one,
        halves away from zero, with the language's decimal sign."""
        two = decimal.Decimal(format(value, ".2f"))
        one = str(two.quantize(decimal.Decimal("0.1"), rounding=decimal.ROUND_HALF_UP))
        return one.replace(".", TEXTS[language]["decimal"])

    def measured_at(self, driver):
        return driver.execute_script("return document.body.dataset.measuredAt || ''")

    def check_values_of_the_station(self, driver, language):
        """The page's values are those the station journalled for the moment
        the page says it measured. Read in one go: the station measures on,
        and the page may show the next measurement between two reads."""
        shown = driver.execute_script(
            "const text = id => document.getElementById(id).innerText.trim();"
            "return {at: document.body.dataset.measuredAt || '', pressure: text('pressure-value'),"
            " temperature: text('temperature-value'), measured: text('measured')};")
        at = shown["at"]
        self.assertTrue(at, "the page shows no measurement")
        moment = datetime.datetime.fromisoformat(at)
        journal = self.home.journal()
        self.assertIn(int(moment.timestamp()), journal, "the page's measurement is not in the station's journal")
        pressure, temperature = journal[int(moment.timestamp())]
        self.assertEqual(shown["pressure"], self.shown(pressure, language))
        self.assertEqual(shown["temperature"], self.shown(temperature, language))
        self.assertIn(at[:19].replace("T", " "), shown["measured"])
        return at

    def wait_for_page(self, driver):
        WebDriverWait(driver, 20, poll_frequency=0.1).until(
            lambda d: d.execute_script("return document.body.dataset.ready === 'true'") and self.measured_at(d))

    def check_next_measurement_without_a_reload(self, driver, language, base, expected_errors=()):
        before = self.check_values_of_the_station(driver, language)
        driver.execute_script("window.__sameLoad = 1")
        WebDriverWait(driver, 30, poll_frequency=0.1).until(lambda d: self.measured_at(d) != before)
        self.check_values_of_the_station(driver, language)
        self.assertEqual(driver.execute_script("return window.__sameLoad"), 1, "the page was loaded again")
        resources = driver.execute_script("return performance.getEntriesByType('resource').map(e => e.name)")
        for resource in resources:
            self.assertTrue(resource.startswith(base), "the page fetched %s from elsewhere" % resource)
        errors = [e for e in driver.get_log("browser") if e["level"] == "SEVERE"
                  and not any(expected in e["message"] for expected in expected_errors)]
        self.assertEqual(errors, [], "the page reported errors")

    def check_live_page(self, url, screen, language):
        driver = self.open_browser(screen)
        try:
            driver.get(url)
            self.wait_for_page(driver)
            words = TEXTS[language]
            self.assertEqual(driver.find_element(By.TAG_NAME, "h1").text, words["title"])
            self.assertEqual(driver.execute_script("return document.documentElement.lang"), language)
            self.assertEqual(driver.find_element(By.ID, "pressure-label").text, words["pressure"])
            self.assertTrue(driver.find_element(By.CSS_SELECTOR, "#pressure-chart canvas").is_displayed())
            self.check_next_measurement_without_a_reload(driver, language, url)
            save_page(driver, "station-%s-%s" % (screen["name"], language))
        finally:
            self.close_browser(driver)

    def check_exported_page(self, screen, language):
        port = free_port()
        static = Process([sys.executable, "-m", "http.server", "--bind", "127.0.0.1", str(port),
                          "--directory", self.home.site], self.home.env, os.path.join(self.home.root, "static.log"))
        self.cleanups.append(static.close)
        url = "http://127.0.0.1:%d/" % port
        wait_for(lambda: self.reachable(url + "data/current.json"), "the static server")
        driver = self.open_browser(screen)
        try:
            driver.get(url)
            self.wait_for_page(driver)
            self.assertEqual(driver.find_element(By.TAG_NAME, "h1").text, TEXTS[language]["title"])
            # A static host has no event stream (its 404 tells the page so):
            # the page reads the folder again.
            self.check_next_measurement_without_a_reload(driver, language, url, expected_errors=(url + "events",))
            save_page(driver, "station-export-%s-%s" % (screen["name"], language))
        finally:
            self.close_browser(driver)
            self.cleanups.remove(static.close)
            static.close()

    @staticmethod
    def reachable(url):
        try:
            get(url)
            return True
        except OSError:
            return False

    def test_the_page_of_the_station_in_english_and_dutch_on_phone_and_desktop(self):
        port = free_port()
        url = "http://127.0.0.1:%d/" % port
        for language, name in (("en", "English"), ("nl", "Nederlands")):
            with self.subTest(language=language):
                # A run of the station in each language; the second takes up
                # the day from the journal of the first.
                station = self.start_station(name, port)
                try:
                    self.check_station(station, url, language)
                finally:
                    self.stop_station(station)

    def check_station(self, station, url, language):
        # The status in the station's language.
        serving = {"en": "Serving the page on %s", "nl": "De pagina staat op %s"}[language] % url
        wait_for(lambda: "web server: " + serving in station.output(), "the web server")
        wait_for(lambda: json.loads(get(url + "api/current"))["time"], "the first measurement")
        current = json.loads(get(url + "api/current"))
        self.assertEqual(current["language"], language)
        self.assertEqual(current["measurementInterval"], 5)
        for screen in (PHONE, DESKTOP):
            with self.subTest(screen=screen["name"]):
                self.check_live_page(url, screen, language)
        self.check_exported_page(DESKTOP if language == "en" else PHONE, language)
        self.assertTrue(station.running())

    def test_a_sensor_that_stops_is_seen_on_the_page(self):
        """The station 300 m up shows the sea-level pressure in inHg: the page
        leads with it, named, the station pressure beside it. The sensor is
        pulled out: the page shows the values faded with when they stopped,
        /metrics says the sensor is down, and after the minute the user set
        the data-stopped alarm is on the page, its label once."""
        port = free_port()
        url = "http://127.0.0.1:%d/" % port
        station = self.start_station(
            "English", port, "[Barometer]\r\nAltitude=300\r\nShow=sealevel\r\nPressureUnit=inHg\r\n"
                             "DataStoppedAlarm=1\r\n")
        try:
            wait_for(lambda: "web server: Serving the page on %s" % url in station.output(), "the web server")
            wait_for(lambda: json.loads(get(url + "api/current"))["time"], "the first measurement")
            current = json.loads(get(url + "api/current"))
            self.assertEqual(current["pressure"]["unit"], "inHg")
            self.assertEqual(current["pressure"]["kind"], "sea-level")
            self.assertTrue(current["sensor"]["up"])
            driver = self.open_browser(DESKTOP)
            driver.get(url)
            self.wait_for_page(driver)
            text = lambda element_id: driver.find_element(By.ID, element_id).text  # noqa: E731
            self.assertEqual(text("dial-unit"), "QFF inHg")
            self.assertEqual(text("pressure-unit"), "inHg")
            self.assertTrue(text("station-pressure").startswith("at the station: "))
            self.assertEqual(driver.execute_script("return document.body.dataset.stale"), "false")
            save_page(driver, "station-chosen-pressure-desktop")

            self.cleanups.remove(self.sim.close)
            self.sim.close()
            WebDriverWait(driver, 40, poll_frequency=0.2).until(
                lambda d: d.execute_script("return document.body.dataset.stale") == "true")
            self.assertIn("No new measurement since", text("stopped"))
            metrics = get(url + "metrics").decode()
            self.assertIn("kestrova_sensor_up 0\n", metrics)
            WebDriverWait(driver, 90, poll_frequency=0.5).until(lambda d: d.find_element(By.ID, "alarm").is_displayed())
            self.assertEqual(text("alarm-text"), "Measurements stopped")
            self.assertEqual(driver.execute_script("return document.getElementById('alarm').textContent")
                             .split().count("Alarm"), 1, "the label once")
            current = json.loads(get(url + "api/current"))
            self.assertEqual(current["alarm"]["code"], "data_stopped")
            self.assertFalse(current["sensor"]["up"])
            self.assertGreater(current["sensor"]["measurementsFailed"], 3)
            save_page(driver, "station-stopped-desktop")
            self.close_browser(driver)
            driver = self.open_browser(PHONE)
            driver.get(url)
            self.wait_for_page(driver)
            WebDriverWait(driver, 20, poll_frequency=0.2).until(
                lambda d: d.execute_script("return document.body.dataset.stale") == "true")
            save_page(driver, "station-stopped-phone")
            self.close_browser(driver)
        finally:
            self.stop_station(station)

    def test_a_port_in_use_is_told_and_the_station_measures_on(self):
        with socket.socket() as other:
            other.bind(("127.0.0.1", 0))
            other.listen()
            port = other.getsockname()[1]
            station = self.start_station("English", port)
            wait_for(lambda: "web server:" in station.output(), "the web server's status")
            self.assertIn("web server: 127.0.0.1:%d is already in use by another program; the web server is off"
                          % port, station.output())
            try:
                journalled = wait_for(lambda: len(self.home.journal()), "a measurement")
                wait_for(lambda: len(self.home.journal()) >= journalled + 2, "the station measuring on")
                self.assertTrue(station.running())
            finally:
                self.stop_station(station)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--station", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--screenshots", required=True)
    ARGS, rest = parser.parse_known_args()
    browser_test.ARGS = ARGS  # its save_page writes into --screenshots
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
