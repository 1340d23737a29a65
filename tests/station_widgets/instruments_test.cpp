// The instrument widgets: texts, colours and their pictures.
#include "station/instruments/angular_gauge.h"
#include "station/pictures/gauge_geometry.h"
#include "station/pictures/instrument_picture.h"
#include "station/pictures/instrument_texts.h"
#include "station/instruments/thermometer_widget.h"

#include "tests/station_widgets/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

namespace ki = kestrova::station::instruments;

TEST(LiquidColor, RedAboveZeroBlueOtherwise) {
    struct Case {
        const char* name;
        double temperature;
        QRgb color;
    };
    const Case cases[] = {
        {"exactly zero is blue", 0.0, 0xFF0000FF},
        {"negative zero is blue", -0.0, 0xFF0000FF},
        {"0.1 is red", 0.1, 0xFFFF0000},
        {"just above zero is red", 1e-9, 0xFFFF0000},
        {"-0.1 is blue", -0.1, 0xFF0000FF},
        {"frost is blue", -15.3, 0xFF0000FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ki::LiquidColorFor(c.temperature), c.color);
    }
}

TEST(InstrumentTexts, OneDecimalWithinTheSignificantDigits) {
    const QLocale point = QLocale::c();
    const QLocale comma(QLocale::Dutch, QLocale::Netherlands);
    struct Case {
        const char* name;
        QString text;
        const char* expected;
    };
    const Case cases[] = {
        {"pressure", ki::PressureText(1013.24, point), "1013.2 hPa."},
        {"an exact half goes up", ki::PressureText(1013.25, point), "1013.3 hPa."},
        {"carry into a new digit", ki::PressureText(999.95, point), "1000.0 hPa."},
        {"whole number keeps its decimal", ki::PressureText(987, point), "987.0 hPa."},
        {"decimal comma of the region", ki::PressureText(1013.25, comma), "1013,3 hPa."},
        {"temperature", ki::TemperatureText(21.44, point), "21.4 \u00B0C."},
        {"21.45 counts as the half it stands for", ki::TemperatureText(21.45, point), "21.5 \u00B0C."},
        {"exact half away from zero", ki::TemperatureText(-5.25, point), "-5.3 \u00B0C."},
        {"three significant digits leave no decimal", ki::TemperatureText(123.46, point), "123.0 \u00B0C."},
        {"rounds to zero without a sign", ki::TemperatureText(-0.04, point), "0.0 \u00B0C."},
        {"0.05 goes up", ki::TemperatureText(0.05, point), "0.1 \u00B0C."},
        {"temperature with comma", ki::TemperatureText(-12.34, comma), "-12,3 \u00B0C."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text, QString::fromUtf8(c.expected));
    }
}

TEST(InstrumentWidgets, StartAsDesigned) {
    std::unique_ptr<ki::AngularGauge> pressure(ki::MakePressureGauge());
    std::unique_ptr<ki::AngularGauge> temperature(ki::MakeTemperatureGauge());
    std::unique_ptr<ki::ThermometerWidget> column(ki::MakeVerticalThermometer());
    EXPECT_EQ(pressure->objectName(), "Pressure");
    EXPECT_EQ(pressure->caption(), "Wait...");
    EXPECT_DOUBLE_EQ(pressure->value(), 1000);
    EXPECT_EQ(pressure->geometry(), QRect(0, 0, 290, 290));
    EXPECT_DOUBLE_EQ(pressure->scale().minimum, 900);
    EXPECT_DOUBLE_EQ(pressure->scale().maximum, 1100);
    EXPECT_EQ(temperature->objectName(), "Temperature");
    EXPECT_EQ(temperature->caption(), "Wait...");
    EXPECT_TRUE(temperature->isHidden());
    EXPECT_EQ(temperature->geometry(), QRect(299, 0, 290, 290));
    EXPECT_EQ(column->objectName(), "Temperature1");
    EXPECT_EQ(column->liquidColor(), 0xFFC0C0C0u);
    EXPECT_EQ(column->geometry(), QRect(400, 0, 100, 290));
}

namespace {

int Alpha(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)); }

// The hand is dark steel; the printed face is near white.
bool IsDark(QRgb pixel) { return qAlpha(pixel) == 255 && qGray(pixel) < 150; }

// Colour of an opaque pixel is mostly this channel.
bool Reddish(QRgb p) { return qAlpha(p) == 255 && qRed(p) > 150 && qBlue(p) < 100 && qGreen(p) < 100; }
bool Bluish(QRgb p) { return qAlpha(p) == 255 && qBlue(p) > 150 && qRed(p) < 100 && qGreen(p) < 100; }
bool Greyish(QRgb p) {
    return qAlpha(p) == 255 && std::abs(qRed(p) - qBlue(p)) < 12 && std::abs(qRed(p) - qGreen(p)) < 12;
}

}  // namespace

TEST(InstrumentPictures, AsLargeAsTheInstrumentOnATransparentPage) {
    std::unique_ptr<ki::AngularGauge> pressure(ki::MakePressureGauge());
    std::unique_ptr<ki::AngularGauge> temperature(ki::MakeTemperatureGauge());  // hidden
    std::unique_ptr<ki::ThermometerWidget> column(ki::MakeVerticalThermometer());
    struct Case {
        const char* name;
        QWidget* widget;
        QSize size;
    };
    const Case cases[] = {
        {"barometer 275", pressure.get(), {276, 275}},
        {"barometer 75", pressure.get(), {76, 75}},
        {"hidden round thermometer 290", temperature.get(), {291, 290}},
        {"vertical thermometer 275", column.get(), {92, 275}},
        {"vertical thermometer 75", column.get(), {26, 75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.widget->resize(c.size);
        const QImage image = ki::RenderInstrumentImage(*c.widget);
        ASSERT_EQ(image.size(), c.size);
        ASSERT_TRUE(image.hasAlphaChannel());
        const int w = c.size.width(), h = c.size.height();
        // The page around the instrument is fully transparent, the bottom-left
        // pixel included; the instrument's middle is opaque.
        EXPECT_EQ(Alpha(image, 0, 0), 0);
        EXPECT_EQ(Alpha(image, w - 1, 0), 0);
        EXPECT_EQ(Alpha(image, 0, h - 1), 0);
        EXPECT_EQ(Alpha(image, w - 1, h - 1), 0);
        EXPECT_EQ(Alpha(image, w / 2, h / 2), 255);
        EXPECT_EQ(Alpha(image, w / 2, h / 4), 255);
    }
}

TEST(InstrumentPictures, HandPointsAtTheValue) {
    ki::AngularGauge gauge(ki::kPressureScale);
    gauge.resize(276, 275);
    for (double value : {920.0, 1000.0, 1013.3, 1080.0}) {
        SCOPED_TRACE(value);
        gauge.setValue(value);
        const QImage image = ki::RenderInstrumentImage(gauge);
        const auto g = ki::LayoutAngularGauge(ki::kPressureScale, QSizeF(gauge.size()), value);
        // Dark along the hand, light where the hand would point for a
        // value 60 hPa away.
        const QPointF onHand = ki::DialPoint(g.centre, g.handLength * 0.6, g.handAngle);
        const double away = ki::HandAngle(ki::kPressureScale, value < 1000 ? value + 60 : value - 60);
        const QPointF offHand = ki::DialPoint(g.centre, g.handLength * 0.6, away);
        EXPECT_TRUE(IsDark(image.pixel(onHand.toPoint()))) << std::hex << image.pixel(onHand.toPoint());
        EXPECT_FALSE(IsDark(image.pixel(offHand.toPoint())));
    }
}

TEST(InstrumentPictures, LiquidShowsItsColourAndLevel) {
    ki::ThermometerWidget column;
    column.resize(92, 275);
    struct Case {
        const char* name;
        double value;
        QRgb liquid;
        bool (*looks)(QRgb);
    };
    const Case cases[] = {
        {"grey before the first value", 0, ki::kLiquidWaiting, Greyish},
        {"red when warm", 21.5, ki::LiquidColorFor(21.5), Reddish},
        {"blue at zero", 0.0, ki::LiquidColorFor(0.0), Bluish},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        column.setValue(c.value);
        column.setLiquidColor(c.liquid);
        const QImage image = ki::RenderInstrumentImage(column);
        const auto g = ki::LayoutThermometer(ki::kThermometerScale, QSizeF(column.size()), c.value);
        const int x = qRound(g.tube.center().x());
        EXPECT_TRUE(c.looks(image.pixel(g.bulbCentre.toPoint())));
        // Liquid a little below its level, glass a little above it.
        EXPECT_TRUE(c.looks(image.pixel(x, qRound(g.liquidTopY + 6))));
        const QRgb above = image.pixel(x, qRound(g.liquidTopY - 6));
        EXPECT_GT(qGray(above), 200) << std::hex << above;
    }
}

TEST(SaveInstrumentPng, WritesTheTransparentPictureAndReplacesOldFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::unique_ptr<ki::AngularGauge> pressure(ki::MakePressureGauge());
    pressure->resize(276, 275);
    const QString path = dir.filePath("Barometer.png");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("not a picture");
    }
    QString error;
    ASSERT_TRUE(ki::SaveInstrumentPng(*pressure, path, &error)) << error.toStdString();
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), "png");
    const QImage image = reader.read();
    ASSERT_EQ(image.size(), QSize(276, 275));
    EXPECT_EQ(qAlpha(image.pixel(0, 274)), 0);
    EXPECT_EQ(qAlpha(image.pixel(138, 137)), 255);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Barometer.png"});
}

TEST(SaveInstrumentPng, ReportsAFolderThatCannotBeWritten) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ki::ThermometerWidget column;
    column.resize(92, 275);
    QString error;
    EXPECT_FALSE(ki::SaveInstrumentPng(column, dir.filePath("missing/Thermometer.png"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}
