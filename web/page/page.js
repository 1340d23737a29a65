// The station's page: the latest values on a dial and a thermometer, the
// day's graphs and, when the station keeps history, week, month and year
// graphs with a band from the lowest to the highest value. The graphs are
// the chart library's; this script only feeds it.
//
// Served by the station, the page hears each new measurement on "events".
// Exported to a web host there is no event stream: the page then reads
// data/current.json again at the station's measurement interval.
(function () {
  'use strict';

  // The barometer's scale in each unit, as the station's own dial has it
  // (station/pictures/gauge_painter.cpp, PressureScaleIn).
  const DIALS = {
    hPa: {min: 900, max: 1100, majors: 9, minorsBetween: 4},
    mbar: {min: 900, max: 1100, majors: 9, minorsBetween: 4},
    mmHg: {min: 675, max: 825, majors: 7, minorsBetween: 4},
    inHg: {min: 27, max: 33, majors: 7, minorsBetween: 4},
    kPa: {min: 90, max: 110, majors: 11, minorsBetween: 1},
  };
  const DIAL_ANGLES = {startAngle: 315, sweep: 270};
  const KIND_SHORT = {station: 'QFE', altimeter: 'QNH', 'sea-level': 'QFF'};
  // Values older than this many measurement intervals are no longer current
  // (the station's own rule, measurement/gap_rule.h).
  const GAP_INTERVALS = 2.5;
  const GAP_WINDOW = 5;
  const THERMOMETER = {min: -20, max: 50, top: 20, bottom: 164, majors: 8, minorsBetween: 4};
  const RANGES = {week: 'data/week.json', month: 'data/month.json', year: 'data/year.json'};

  const page = {
    texts: null,
    language: 'en',
    current: null,
    day: {date: null, rows: []},
    history: {},
    range: 'day',
    dial: null,
    polling: null,
    events: null,
    charts: {pressure: null, temperature: null},
  };

  const $ = (id) => document.getElementById(id);
  const svgNs = 'http://www.w3.org/2000/svg';

  function t(key) {
    const set = page.texts && (page.texts[page.language] || page.texts.en);
    return (set && set[key]) || key;
  }

  // The station's wall-clock time of an ISO 8601 text with offset, as a Date
  // whose UTC fields hold it: the graphs then show the station's own time
  // wherever the browser is.
  function stationTime(iso) {
    const m = /^(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)/.exec(iso);
    return m ? new Date(Date.UTC(+m[1], m[2] - 1, +m[3], +m[4], +m[5], +m[6])) : null;
  }

  function locale() {
    return page.language === 'nl' ? 'nl-NL' : 'en-GB';
  }

  function number(value, decimals) {
    return value.toLocaleString(locale(), {minimumFractionDigits: decimals, maximumFractionDigits: decimals, useGrouping: false});
  }

  function fetchJson(url) {
    return fetch(url, {cache: 'no-store'}).then((r) => (r.ok ? r.json() : Promise.reject(new Error(r.status))));
  }

  // ---- Instruments ----

  function dialPoint(angle, radius) {
    const a = (angle * Math.PI) / 180;
    return [100 - radius * Math.cos(a), 100 - radius * Math.sin(a)];
  }

  function dialAngle(value) {
    const dial = page.dial || DIALS.hPa;
    const v = Math.min(dial.max, Math.max(dial.min, value));
    return DIAL_ANGLES.startAngle + ((v - dial.min) / (dial.max - dial.min)) * DIAL_ANGLES.sweep;
  }

  function svg(name, attributes, text) {
    const element = document.createElementNS(svgNs, name);
    for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
    if (text !== undefined) element.textContent = text;
    return element;
  }

  // The dial's ticks and labels for a pressure unit.
  function buildDial(unit) {
    const dial = DIALS[unit] || DIALS.hPa;
    if (page.dial === dial) return;
    page.dial = dial;
    const dialTicks = $('dial-ticks');
    dialTicks.replaceChildren();
    const dialSteps = (dial.majors - 1) * (dial.minorsBetween + 1);
    for (let i = 0; i <= dialSteps; i++) {
      const value = dial.min + ((dial.max - dial.min) * i) / dialSteps;
      const major = i % (dial.minorsBetween + 1) === 0;
      const angle = dialAngle(value);
      const [x1, y1] = dialPoint(angle, 88);
      const [x2, y2] = dialPoint(angle, major ? 76 : 82);
      dialTicks.append(svg('line', {class: major ? 'tick major' : 'tick', x1, y1, x2, y2}));
      if (major) {
        const [x, y] = dialPoint(angle, 64);
        dialTicks.append(svg('text', {class: 'tick-label', x, y}, String(Math.round(value * 10) / 10)));
      }
    }
  }

  function buildScales() {
    buildDial('hPa');
    const thermometerTicks = $('thermometer-ticks');
    const columnSteps = (THERMOMETER.majors - 1) * (THERMOMETER.minorsBetween + 1);
    for (let i = 0; i <= columnSteps; i++) {
      const value = THERMOMETER.min + ((THERMOMETER.max - THERMOMETER.min) * i) / columnSteps;
      const major = i % (THERMOMETER.minorsBetween + 1) === 0;
      const y = columnY(value);
      thermometerTicks.append(svg('line', {class: major ? 'tick major' : 'tick', x1: 44, y1: y, x2: major ? 54 : 50, y2: y}));
      if (major) thermometerTicks.append(svg('text', {class: 'tick-label', x: 68, y}, String(Math.round(value))));
    }
  }

  function columnY(value) {
    const v = Math.min(THERMOMETER.max + 2, Math.max(THERMOMETER.min - 2, value));
    const share = (v - THERMOMETER.min) / (THERMOMETER.max - THERMOMETER.min);
    return THERMOMETER.bottom - share * (THERMOMETER.bottom - THERMOMETER.top);
  }

  function showInstruments(current) {
    const needle = $('needle');
    const liquid = $('liquid');
    const bulb = $('bulb');
    if (!current.pressure) {
      liquid.classList.add('waiting');
      bulb.classList.add('waiting');
      return;
    }
    buildDial(current.pressure.unit);
    needle.setAttribute('transform', `rotate(${dialAngle(current.pressure.value)} 100 100)`);
    const top = columnY(current.temperature.value);
    liquid.setAttribute('y', top);
    liquid.setAttribute('height', 176 - top);
    const cold = current.temperature.value <= 0;
    for (const part of [liquid, bulb]) {
      part.classList.remove('waiting');
      part.classList.toggle('cold', cold);
    }
  }

  // ---- Values and texts ----

  function trendText(trend) {
    const arrows = {up: '▲', steady: '▶', down: '▼'};
    const words = {up: 'TrendUp', steady: 'TrendSteady', down: 'TrendDown'};
    return `${arrows[trend] || ''} ${t(words[trend] || 'TrendSteady')}`;
  }

  function applyTexts() {
    document.documentElement.lang = page.language;
    document.title = t('Title');
    for (const element of document.querySelectorAll('[data-text]')) element.textContent = t(element.dataset.text);
  }

  function showCurrent(current) {
    page.current = current;
    if (current.language && current.language !== page.language) {
      page.language = current.language;
      applyTexts();
      drawCharts();
    }
    const measured = $('measured');
    if (!current.time) {
      measured.dataset.text = 'Waiting';
      measured.textContent = t('Waiting');
      showInstruments(current);
      return;
    }
    delete measured.dataset.text;
    const when = current.time.slice(0, 19).replace('T', ' ');
    measured.textContent = t('MeasuredAt').replace('%1', when);
    document.body.dataset.measuredAt = current.time;
    showPressure(current);
    $('pressure-trend').textContent = trendText(current.pressure.trend);
    $('temperature-value').textContent = number(current.temperature.value, 1);
    $('temperature-trend').textContent = trendText(current.temperature.trend);
    showOutlook(current);
    showInstruments(current);
    showFreshness();
  }

  // The pressure the station leads with: the one chosen, in its unit and
  // named, with the station pressure beside it; the station pressure in hPa
  // where none was chosen.
  function showPressure(current) {
    const pressure = current.pressure;
    const unit = pressure.unit || 'hPa';
    const decimals = unit === 'inHg' || unit === 'kPa' ? 2 : 1;
    $('pressure-value').textContent = number(pressure.value, decimals);
    $('pressure-unit').textContent = unit;
    $('dial-unit').textContent = current.stationPressure ? `${KIND_SHORT[pressure.kind] || ''} ${unit}` : unit;
    const kind = t({station: 'KindStation', altimeter: 'KindAltimeter', 'sea-level': 'KindSeaLevel'}[pressure.kind] || 'KindStation');
    $('pressure-kind').textContent = current.stationPressure ? `${kind} (${KIND_SHORT[pressure.kind]})` : kind;
    const station = current.stationPressure;
    $('station-pressure').hidden = !station;
    if (station) $('station-pressure').textContent = t('StationPressure').replace('%1', `${number(station.value, 1)} hPa`);
  }

  // Values older than the station lets them be are shown faded, with when
  // they were measured: the page's own clock says so, also for an exported
  // copy that no station updates any more.
  function stale(current) {
    if (!current || !current.time) return false;
    if (current.sensor && current.sensor.stale) return true;
    const interval = current.measurementInterval;
    if (!interval) return false;
    return Date.now() - Date.parse(current.time) > GAP_INTERVALS * interval * 1000;
  }

  function ageText(ms) {
    if (ms < 60000) return t('AgeSeconds').replace('%1', Math.max(0, Math.floor(ms / 1000)));
    const minutes = Math.floor(ms / 60000);
    if (minutes < 120) return t('AgeMinutes').replace('%1', minutes);
    if (minutes < 48 * 60) return t('AgeHours').replace('%1', Math.floor(minutes / 60));
    return t('AgeDays').replace('%1', Math.floor(minutes / (24 * 60)));
  }

  function showFreshness() {
    const current = page.current;
    const old = stale(current);
    for (const id of ['barometer', 'thermometer']) $(id).classList.toggle('stale', old);
    const note = $('stopped');
    note.hidden = !old;
    document.body.dataset.stale = old ? 'true' : 'false';
    if (!old) return;
    const when = current.time.slice(0, 19).replace('T', ' ');
    note.textContent = `${t('StoppedAt').replace('%1', when)} (${ageText(Date.now() - Date.parse(current.time))})`;
  }

  function showOutlook(current) {
    const tendency = current.tendency;
    $('tendency').hidden = !tendency;
    if (tendency) {
      $('tendency-text').textContent = tendency.text;
      const change = (tendency.change3h > 0 ? '+' : '') + number(tendency.change3h, 1);
      $('tendency-change').textContent = `(${t('TendencyChange').replace('%1', change)})`;
    }
    $('forecast').hidden = !current.forecast;
    if (current.forecast) $('forecast-text').textContent = current.forecast.text;
    const alarm = current.alarm && current.alarm.active ? current.alarm : null;
    $('alarm').hidden = !alarm;
    if (alarm) $('alarm-text').textContent = alarm.text;
  }

  function showConnection(live) {
    const connection = $('connection');
    connection.textContent = live ? t('Live') : t('Offline');
    connection.dataset.text = live ? 'Live' : 'Offline';
    connection.classList.toggle('offline', !live);
  }

  // ---- Graphs ----

  function dayRows(day) {
    // `time` on the station's wall clock for the axis; `instant` for the gap
    // rule, which a clock put forward or back does not fool.
    return day.measurements.map((m) => ({time: stationTime(m.time), instant: Date.parse(m.time), pressure: m.pressure, temperature: m.temperature}));
  }

  // The station's rule for where a line breaks (measurement/gap_rule.h): a
  // step longer than GAP_INTERVALS times the interval in force, read from the
  // points' own spacing (the upper median of up to GAP_WINDOW steps before
  // and after it, the longer; the interval set now after the newest step).
  // breaks[i]: no line from point i - 1 to point i.
  function lineBreaks(times, intervalNowMs) {
    const n = times.length;
    const breaks = new Array(n).fill(false);
    const steps = [];
    for (let k = 0; k + 1 < n; k++) steps.push(times[k + 1] - times[k]);
    const median = (window) => {
      if (window.length === 0) return 0;
      window.sort((a, b) => a - b);
      return window[Math.floor(window.length / 2)];
    };
    for (let k = 0; k < steps.length; k++) {
      const before = median(steps.slice(Math.max(0, k - GAP_WINDOW), k));
      const following = steps.slice(k + 1, k + 1 + GAP_WINDOW);
      const after = following.length > 0 ? median(following) : Math.max(0, intervalNowMs || 0);
      const interval = Math.max(before, after);
      breaks[k + 1] = interval > 0 && steps[k] > GAP_INTERVALS * interval;
    }
    return breaks;
  }


  // Rows for the chart library, with a row of no value where the line
  // breaks (the library draws no line across it).
  function withBreaks(rows, breaks, empty) {
    const out = [];
    rows.forEach((row, i) => {
      if (breaks[i]) out.push([new Date((rows[i - 1][0].getTime() + row[0].getTime()) / 2), empty]);
      out.push(row);
    });
    return out;
  }

  // Buckets follow each other without a gap when one starts where the one
  // before ends: the step, or a day of 23 or 25 hours for calendar days.
  function bucketBreaks(buckets, stepSeconds) {
    return buckets.map((b, i) => i > 0 && Date.parse(b.start) - Date.parse(buckets[i - 1].start) > 1.5 * stepSeconds * 1000);
  }

  function chartData(quantity) {
    if (page.range === 'day') {
      const rows = page.day.rows.map((row) => [row.time, row[quantity]]);
      const interval = (page.current && page.current.measurementInterval) || 0;
      return withBreaks(rows, lineBreaks(page.day.rows.map((row) => row.instant), interval * 1000), null);
    }
    const series = page.history[page.range];
    if (!series) return [];
    const rows = series.buckets.map((b) => [stationTime(b.start), [b[quantity].min, b[quantity].mean, b[quantity].max]]);
    return withBreaks(rows, bucketBreaks(series.buckets, series.step), [null, null, null]);
  }

  // Times on the axis in the page's language; the Date holds the station's
  // wall-clock time in its UTC fields (see stationTime).
  function timeLabel(date, granularity) {
    const utc = {timeZone: 'UTC'};
    if (granularity >= Dygraph.Granularity.MONTHLY) return date.toLocaleDateString(locale(), {...utc, month: 'short', year: 'numeric'});
    if (granularity >= Dygraph.Granularity.DAILY) return date.toLocaleDateString(locale(), {...utc, day: 'numeric', month: 'short'});
    return date.toLocaleTimeString(locale(), {...utc, hour: '2-digit', minute: '2-digit'});
  }

  function timeText(date) {
    return date.toLocaleString(locale(), {timeZone: 'UTC', dateStyle: 'medium', timeStyle: 'short'});
  }

  function drawChart(quantity) {
    const element = $(`${quantity}-chart`);
    const data = chartData(quantity);
    const band = page.range !== 'day';
    const unit = quantity === 'pressure' ? 'hPa' : '°C';
    const name = `${t(quantity === 'pressure' ? 'Pressure' : 'Temperature')} (${unit})`;
    const options = {
      file: data,
      labels: [t('Time'), band ? `${name}, ${t('Mean')}` : name],
      customBars: band,
      labelsUTC: true,
      colors: [quantity === 'pressure' ? '#1f5fa8' : '#c0392b'],
      fillAlpha: 0.25,
      strokeWidth: 1.5,
      title: name,
      titleHeight: 24,
      axisLabelFontSize: 12,
      axes: {
        x: {axisLabelWidth: 64, axisLabelFormatter: timeLabel, valueFormatter: (ms) => timeText(new Date(ms))},
        y: {valueFormatter: (v) => number(v, 1), axisLabelFormatter: (v) => number(v, quantity === 'pressure' ? 0 : 1)},
      },
      legend: 'follow',
    };
    element.hidden = data.length === 0;
    if (data.length === 0) return;
    const chart = page.charts[quantity];
    // The library keeps its own options: a new kind of graph gets a new chart.
    if (chart && chart.band === band) {
      chart.graph.updateOptions(options);
    } else {
      if (chart) chart.graph.destroy();
      page.charts[quantity] = {band, graph: new Dygraph(element, data, options)};
    }
  }

  function drawCharts() {
    if (!page.texts) return;
    const empty = chartData('pressure').length === 0;
    $('no-data').hidden = !empty;
    $('band-note').hidden = page.range === 'day' || empty;
    drawChart('pressure');
    drawChart('temperature');
  }

  function selectRange(range) {
    page.range = range;
    for (const button of document.querySelectorAll('.ranges button'))
      button.classList.toggle('selected', button.dataset.range === range);
    if (range === 'day') return drawCharts();
    return loadHistory(range).then(drawCharts);
  }

  function loadDay() {
    return fetchJson('data/day.json').then((day) => {
      page.day = {date: day.date, rows: dayRows(day)};
    });
  }

  function loadHistory(range) {
    return fetchJson(RANGES[range]).then(
      (series) => {
        page.history[range] = series;
        // One view answers for the others: they come from the same history.
        for (const button of document.querySelectorAll('.ranges button')) button.hidden = false;
      },
      () => {
        page.history[range] = null;
      });
  }

  // A new measurement: its values, and one more point in the day's graphs.
  function addMeasurement(current) {
    showCurrent(current);
    if (current.time.slice(0, 10) !== page.day.date) return loadDay().then(refreshGraphs);
    const time = stationTime(current.time);
    const last = page.day.rows[page.day.rows.length - 1];
    // The stream starts with the latest measurement, which the day may hold.
    if (last && last.time.getTime() >= time.getTime()) return Promise.resolve();
    const station = current.stationPressure ? current.stationPressure.value : current.pressure.value;
    page.day.rows.push({time, instant: Date.parse(current.time), pressure: station, temperature: current.temperature.value});
    return refreshGraphs();
  }

  function refreshGraphs() {
    if (page.range === 'day') {
      drawCharts();
      return Promise.resolve();
    }
    return loadHistory(page.range).then(drawCharts);
  }

  // ---- Staying up to date ----

  function listen() {
    if (!window.EventSource) return poll();
    let opened = false;
    const events = new EventSource('events');
    page.events = events;
    events.onopen = () => {
      opened = true;
      showConnection(true);
    };
    events.addEventListener('measurement', (e) => addMeasurement(JSON.parse(e.data)));
    events.addEventListener('status', (e) => showCurrent(JSON.parse(e.data)));
    events.onerror = () => {
      if (!opened || events.readyState === EventSource.CLOSED) {
        // No event stream here (an exported copy of the page): read the
        // documents again at the station's pace instead.
        events.close();
        if (!opened) return poll();
      }
      showConnection(false);
    };
  }

  function poll() {
    if (page.polling) return;
    const seconds = Math.min(300, Math.max(2, (page.current && page.current.measurementInterval) || 60));
    page.polling = setInterval(() => {
      fetchJson('data/current.json').then(
        (current) => {
          $('connection').textContent = '';
          if (current.time && (!page.current || current.time !== page.current.time)) {
            page.current = current;
            showCurrent(current);
            return loadDay().then(refreshGraphs);
          }
          if (current.language !== page.language) showCurrent(current);
          return null;
        },
        () => showConnection(false));
    }, seconds * 1000);
  }

  // A page kept in the browser's back-forward cache keeps no stream open: a
  // browser allows few connections to one station, and a hidden page would
  // hold one of them.
  function pause() {
    if (page.events) page.events.close();
    page.events = null;
  }

  function resume(event) {
    if (!event.persisted || page.polling) return;
    Promise.all([fetchJson('data/current.json').then(showCurrent), loadDay()]).then(refreshGraphs).then(listen, listen);
  }

  function start() {
    buildScales();
    // The age of the values shown grows while nothing new comes.
    setInterval(showFreshness, 10000);
    window.addEventListener('pagehide', pause);
    window.addEventListener('pageshow', resume);
    Promise.all([
      fetchJson('data/texts.json').then((texts) => {
        page.texts = texts;
      }),
      fetchJson('data/current.json').then((current) => {
        page.current = null;
        page.language = current.language || 'en';
        page.pending = current;
      }),
      loadDay(),
    ])
      .then(() => {
        applyTexts();
        showCurrent(page.pending);
        drawCharts();
        listen();
        document.querySelector('.ranges').addEventListener('click', (e) => {
          const range = e.target.dataset && e.target.dataset.range;
          if (range) selectRange(range);
        });
        // Whether the station keeps history shows in the buttons it gets.
        return loadHistory('week');
      })
      .then(() => {
        document.body.dataset.ready = 'true';
        performance.mark('kestrova-ready');
      })
      .catch(() => showConnection(false));
  }

  // For a look from the browser's console (and the page's tests): the gap
  // rule and the rows the graphs are given.
  window.kestrova = {lineBreaks, chartData};

  document.addEventListener('DOMContentLoaded', start);
})();
