// Renders the instruments at several sizes and a filled day graph into a
// folder, for looking at them: station_widgets_demo [folder]
#include "station/instruments/angular_gauge.h"
#include "station/charts/chart_picture.h"
#include "station/charts/graph_setup.h"
#include "station/pictures/instrument_layout.h"
#include "station/pictures/instrument_picture.h"
#include "station/pictures/instrument_texts.h"
#include "station/charts/station_chart.h"
#include "station/instruments/thermometer_widget.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTextStream>

#include <cmath>

using namespace kestrova;

int main(int argc, char** argv) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/kestrova-demo");
    QDir().mkpath(folder);
    QTextStream out(stdout);

    // Instruments at several slider values, each on a page-coloured card so
    // the transparency and the look on the page can both be judged.
    const int sizes[] = {75, 120, 200, 275, 290};
    QImage sheet(1500, 720, QImage::Format_ARGB32);
    sheet.fill(QColor(0xf0, 0xf0, 0xf0));
    QPainter sp(&sheet);
    int x = 5;
    for (int v : sizes) {
        auto* pressure = station::instruments::MakePressureGauge();
        auto* temperature = station::instruments::MakeTemperatureGauge();
        auto* column = station::instruments::MakeVerticalThermometer();
        const auto pp = station::instruments::PlaceBarometer(v, 600, QStringLiteral("English"));
        const auto tp = station::instruments::PlaceThermometer(v, 600, station::instruments::ThermometerStyle::Round,
                                                               QStringLiteral("English"));
        const auto cp = station::instruments::PlaceThermometer(v, 600, station::instruments::ThermometerStyle::Vertical,
                                                               QStringLiteral("English"));
        pressure->resize(pp.geometry.size());
        temperature->resize(tp.geometry.size());
        column->resize(cp.geometry.size());
        const double p = 1013.25, t = v == 75 ? -4.3 : 21.45;
        pressure->setValue(p);
        pressure->setCaption(station::instruments::PressureText(p));
        temperature->setValue(t);
        temperature->setCaption(station::instruments::TemperatureText(t));
        column->setValue(t);
        column->setLiquidColor(station::instruments::LiquidColorFor(t));
        const QImage a = station::instruments::RenderInstrumentImage(*pressure);
        const QImage b = station::instruments::RenderInstrumentImage(*temperature);
        const QImage c = station::instruments::RenderInstrumentImage(*column);
        if (v <= 120) {
            QImage zoom(a.width() * 3 + c.width() * 3 + b.width() * 3 + 20, a.height() * 3, QImage::Format_ARGB32);
            zoom.fill(QColor(0xf0, 0xf0, 0xf0));
            QPainter zp(&zoom);
            zp.drawImage(0, 0, a.scaled(a.size() * 3));
            zp.drawImage(a.width() * 3 + 10, 0, b.scaled(b.size() * 3));
            zp.drawImage(a.width() * 3 + b.width() * 3 + 20, 0, c.scaled(c.size() * 3));
            zp.end();
            zoom.save(folder + QStringLiteral("/zoom_%1.png").arg(v));
        }
        a.save(folder + QStringLiteral("/barometer_%1.png").arg(v));
        b.save(folder + QStringLiteral("/round_%1.png").arg(v));
        c.save(folder + QStringLiteral("/column_%1.png").arg(v));
        sp.drawImage(x, 5, a);
        sp.drawImage(x, 5 + 300, b);
        sp.drawImage(x + v + 5, 5 + 300, c);
        x += std::max(v + 5 + c.width() + 12, v + 12);
        out << v << ": barometer " << a.width() << "x" << a.height() << ", column " << c.width()
            << "x" << c.height() << "\n";
        delete pressure;
        delete temperature;
        delete column;
    }
    {
        // Waiting state.
        auto* pressure = station::instruments::MakePressureGauge();
        auto* column = station::instruments::MakeVerticalThermometer();
        pressure->resize(276, 275);
        column->resize(92, 275);
        sp.drawImage(5, 600 - 190, QImage());
        station::instruments::RenderInstrumentImage(*pressure).save(folder + QStringLiteral("/barometer_wait.png"));
        station::instruments::RenderInstrumentImage(*column).save(folder + QStringLiteral("/column_wait.png"));
        delete pressure;
        delete column;
    }
    sp.end();
    sheet.save(folder + QStringLiteral("/instruments_sheet.png"));

    // A day of pressure and temperature at the 5-second interval.
    station::charts::StationChart& pressureChart = *station::charts::MakePressureChart();
    station::charts::StationChart& temperatureChart = *station::charts::MakeTemperatureChart();
    const QDate day(2013, 3, 6);
    station::charts::PrepareGraphs(pressureChart, {QStringLiteral("Date:"), 700, 1100}, temperatureChart,
                          {QStringLiteral("Date:"), -40, 80}, day);
    const QDateTime start(day, QTime(0, 0));
    const int points = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 17280;
    for (int i = 0; i < points; ++i) {
        const double hours = i * 5.0 / 3600.0;
        const double p = 1013.0 + 2.2 * std::sin(hours / 24.0 * 6.283) + 0.6 * std::sin(hours * 1.7) +
                         0.03 * std::sin(i * 0.37);
        const double t = 18.0 + 5.0 * std::sin((hours - 9) / 24.0 * 6.283) + 0.03 * std::sin(i * 0.11);
        pressureChart.addPoint(start.addSecs(i * 5), p, Qt::red);
        temperatureChart.addPoint(start.addSecs(i * 5), t, Qt::blue);
    }
    station::charts::ApplyAutomaticScale(pressureChart);
    station::charts::ApplyAutomaticScale(temperatureChart);
    station::charts::ShowPressureValue(pressureChart, pressureChart.value(pressureChart.count() - 1));
    station::charts::ShowTemperatureValue(temperatureChart, temperatureChart.value(temperatureChart.count() - 1));
    station::charts::ShowTrend(pressureChart, station::charts::Trend::Up);
    station::charts::ShowTrend(temperatureChart, station::charts::Trend::Down);
    QString error;
    if (!station::charts::SaveChartPng(pressureChart, folder + QStringLiteral("/P_demo.png"), &error))
      out << error << "\n";
    if (!station::charts::SaveChartPng(temperatureChart, folder + QStringLiteral("/T_demo.png"), &error))
      out << error << "\n";
    // The graph as a widget on screen, with its label and arrow.
    pressureChart.grab().save(folder + QStringLiteral("/P_widget.png"));

    // Dots, stairs and a thick line on a few points; the fixed scale.
    station::charts::StationChart& few = *station::charts::MakePressureChart();
    station::charts::PrepareGraph(few, {QStringLiteral(" Date: "), 1005, 1020}, 700, 1100, day);
    for (int i = 0; i < 40; ++i)
        few.addPoint(start.addSecs(i * 600), 1012 + 3 * std::sin(i / 5.0), i < 20 ? Qt::darkGreen : Qt::magenta);
    few.setStairs(true);
    few.setMarkersVisible(true);
    few.setLineWidth(2);
    if (!station::charts::SaveChartPng(few, folder + QStringLiteral("/few_demo.png"), &error)) out << error << "\n";
    out << "written to " << folder << "\n";
    return 0;
}
