// Draws the instruments at several sizes and a filled day graph into a
// folder, for looking at them: station_widgets_demo [folder] [points]
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTextStream>
#include <cmath>

#include "station/core/day_files.h"
#include "station/core/graph_model.h"
#include "station/pictures/gauge_painter.h"
#include "station/pictures/instrument_layout.h"
#include "station/pictures/instrument_picture.h"
#include "station/pictures/thermometer_painter.h"

using namespace kestrova;
namespace kp = kestrova::station::pictures;

// Writes each instrument picture as its own PNG and on a combined sheet, then fills a day graph
// for pressure and one for temperature. The first argument names the output folder and the second
// the number of readings.
int main(int argc, char** argv) {
  // The offscreen platform is chosen only when none is set, so the demo can run without a display.
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/kestrova-demo");
  QDir().mkpath(folder);
  QTextStream out(stdout);

  // Instruments at several slider values on a page-coloured sheet, so the
  // transparency and the look on the page can both be judged.
  QImage sheet(1500, 720, QImage::Format_ARGB32);
  sheet.fill(QColor(0xf0, 0xf0, 0xf0));
  QPainter sp(&sheet);
  int x = 5;
  for (int v : {75, 120, 200, 275, 290}) {
    // At slider value 75 the temperature is -4.3, so that column shows blue liquid. All the others
    // show 21.45 and red.
    const double p = 1013.25, t = v == 75 ? -4.3 : 21.45;
    kp::GaugeFace barometer = kp::PressureGaugeFace();
    barometer.value = p;
    barometer.caption = kp::PressureText(p);
    kp::GaugeFace round = kp::TemperatureGaugeFace();
    round.value = t;
    round.caption = kp::TemperatureText(t);
    kp::ThermometerFace column;
    column.value = t;
    column.liquid = kp::LiquidColorFor(t);
    const QImage a = kp::GaugeImage(kp::PlaceBarometer(v, 600, "English").geometry.size(), barometer);
    const QImage b =
        kp::GaugeImage(kp::PlaceThermometer(v, 600, kp::ThermometerStyle::Round, "English").geometry.size(), round);
    const QImage c = kp::ThermometerImage(
        kp::PlaceThermometer(v, 600, kp::ThermometerStyle::Vertical, "English").geometry.size(), column);
    a.save(folder + QStringLiteral("/barometer_%1.png").arg(v));
    b.save(folder + QStringLiteral("/round_%1.png").arg(v));
    c.save(folder + QStringLiteral("/column_%1.png").arg(v));
    // Barometers go on the row at y 5 and round thermometers on the row at y 305, with the
    // vertical column just right of each round one.
    sp.drawImage(x, 5, a);
    sp.drawImage(x, 5 + 300, b);
    sp.drawImage(x + v + 5, 5 + 300, c);
    // The step covers the wider of the round gauge with its column or the barometer alone, plus a
    // 12-pixel gap.
    x += std::max(v + 5 + c.width() + 12, v + 12);
    out << v << ": barometer " << a.width() << "x" << a.height() << ", column " << c.width() << "x" << c.height()
        << "\n";
  }
  sp.end();
  sheet.save(folder + QStringLiteral("/instruments_sheet.png"));

  // A day of pressure and temperature at the 5-second interval.
  station::DayRecord record;
  station::GraphModel pressure(record, station::Quantity::Pressure);
  station::GraphModel temperature(record, station::Quantity::Temperature);
  const QDate day(2013, 3, 6);
  pressure.Prepare(day, QStringLiteral("Date:"), 700, 1100);
  temperature.Prepare(day, QStringLiteral("Date:"), -40, 80);
  temperature.SetColor(qRgb(0, 0, 255));
  const QDateTime start(day, QTime(0, 0));
  // 17280 readings make one day at one reading every 5 seconds: 24 x 3600 / 5.
  const int points = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 17280;
  std::vector<measurement::Measurement> measurements;
  for (int i = 0; i < points; ++i) {
    const double hours = i * 5.0 / 3600.0;
    // 6.283 approximates 2π, so the first sine repeats once a day with 2.2 hPa around 1013, and
    // the smaller terms add faster ripples. The temperature swings 5 degrees around 18 and peaks
    // where hours - 9 = 6, at 15:00.
    const double p =
        1013.0 + 2.2 * std::sin(hours / 24.0 * 6.283) + 0.6 * std::sin(hours * 1.7) + 0.03 * std::sin(i * 0.37);
    const double t = 18.0 + 5.0 * std::sin((hours - 9) / 24.0 * 6.283) + 0.03 * std::sin(i * 0.11);
    measurements.push_back({start.addSecs(i * 5), p, t});
  }
  // Both graph models read the one record, so the readings are added once, and each automatic
  // scale is applied after they are in.
  record.AddAll(measurements);
  pressure.ApplyAutomaticScale();
  temperature.ApplyAutomaticScale();
  QString error;
  // A failed write prints its message, and the loop goes on to the next graph.
  for (auto [graph, name] : {std::pair{&pressure, "/P_demo.png"}, std::pair{&temperature, "/T_demo.png"}}) {
    if (!kp::WritePngAtomically(station::GraphPicture(*graph), folder + QString::fromLatin1(name), &error))
      out << error << "\n";
  }
  out << "written to " << folder << "\n";
  return 0;
}
