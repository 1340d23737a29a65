// The instruments: texts, colours, the pictures their painters draw, and the
// widgets that show them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <memory>

#include "station/instruments/angular_gauge.h"
#include "station/instruments/thermometer_widget.h"
#include "station/pictures/gauge_geometry.h"
#include "station/pictures/gauge_painter.h"
#include "station/pictures/instrument_layout.h"
#include "station/pictures/instrument_picture.h"
#include "station/pictures/instrument_texts.h"
#include "station/pictures/thermometer_painter.h"
#include "tests/station_widgets/test_support.h"

namespace ki = kestrova::station::instruments;
namespace kp = kestrova::station::pictures;

// Only temperatures strictly above zero are red. 0.0 and -0.0 compare equal to zero and stay blue,
// while 1e-9 already turns red. Both colours are opaque ARGB.
TEST(LiquidColor, RedAboveZeroBlueOtherwise) {
  struct Case {
    const char* name;
    double temperature;
    QRgb color;
  };
  const Case cases[] = {
      {"exactly zero is blue", 0.0, 0xFF0000FF}, {"negative zero is blue", -0.0, 0xFF0000FF},
      {"0.1 is red", 0.1, 0xFFFF0000},           {"just above zero is red", 1e-9, 0xFFFF0000},
      {"-0.1 is blue", -0.1, 0xFF0000FF},        {"frost is blue", -15.3, 0xFF0000FF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kp::LiquidColorFor(c.temperature), c.color);
  }
}

TEST(InstrumentTexts, OneDecimalWithinTheSignificantDigits) {
  // The C locale prints a decimal point and the Dutch Netherlands locale a decimal comma. The
  // texts must follow whichever locale is passed.
  const QLocale point = QLocale::c();
  const QLocale comma(QLocale::Dutch, QLocale::Netherlands);
  struct Case {
    const char* name;
    QString text;
    const char* expected;
  };
  // One decimal is shown, and halves round away from zero (-5.25 to -5.3). 21.45 rounds up even
  // though its nearest double lies just below it. A result of zero carries no minus sign. 123.46
  // shows 123.0, so digits past the significant ones are dropped before the decimal is printed.
  const Case cases[] = {
      {"pressure", kp::PressureText(1013.24, point), "1013.2 hPa."},
      {"an exact half goes up", kp::PressureText(1013.25, point), "1013.3 hPa."},
      {"carry into a new digit", kp::PressureText(999.95, point), "1000.0 hPa."},
      {"whole number keeps its decimal", kp::PressureText(987, point), "987.0 hPa."},
      {"decimal comma of the region", kp::PressureText(1013.25, comma), "1013,3 hPa."},
      {"temperature", kp::TemperatureText(21.44, point), "21.4 \u00B0C."},
      {"21.45 counts as the half it stands for", kp::TemperatureText(21.45, point), "21.5 \u00B0C."},
      {"exact half away from zero", kp::TemperatureText(-5.25, point), "-5.3 \u00B0C."},
      {"three significant digits leave no decimal", kp::TemperatureText(123.46, point), "123.0 \u00B0C."},
      {"rounds to zero without a sign", kp::TemperatureText(-0.04, point), "0.0 \u00B0C."},
      {"0.05 goes up", kp::TemperatureText(0.05, point), "0.1 \u00B0C."},
      {"temperature with comma", kp::TemperatureText(-12.34, comma), "-12,3 \u00B0C."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.text, QString::fromUtf8(c.expected));
  }
}

// Each factory returns a new widget, deleted here by unique_ptr. Before any measurement both dials
// read "Wait...". The barometer starts at 1000 and shown, the round thermometer starts hidden
// beside it at x 299, and the vertical column starts with grey liquid 0xFFC0C0C0.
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

// Alpha of one pixel, where 0 means fully transparent.
int Alpha(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)); }

// The hand is dark steel; the printed face is near white.
bool IsDark(QRgb pixel) { return qAlpha(pixel) == 255 && qGray(pixel) < 150; }

// Colour of an opaque pixel is mostly this channel.
bool Reddish(QRgb p) { return qAlpha(p) == 255 && qRed(p) > 150 && qBlue(p) < 100 && qGreen(p) < 100; }
bool Bluish(QRgb p) { return qAlpha(p) == 255 && qBlue(p) > 150 && qRed(p) < 100 && qGreen(p) < 100; }
// The pixel must be opaque, with red within 12 of both blue and green, which a grey of any
// brightness passes.
bool Greyish(QRgb p) {
  return qAlpha(p) == 255 && std::abs(qRed(p) - qBlue(p)) < 12 && std::abs(qRed(p) - qGreen(p)) < 12;
}

}  // namespace

// The sizes are those the page gives at slider values 275, 75 and 290. Corners must be fully
// transparent and the middle opaque.
TEST(InstrumentPictures, AsLargeAsAskedOnATransparentPage) {
  const kp::GaugeFace barometer = kp::PressureGaugeFace();
  const kp::GaugeFace round = kp::TemperatureGaugeFace();
  const kp::ThermometerFace column;
  struct Case {
    const char* name;
    std::function<QImage(QSize)> draw;
    QSize size;
  };
  const Case cases[] = {
      {"barometer 275", [&](QSize s) { return kp::GaugeImage(s, barometer); }, {276, 275}},
      {"barometer 75", [&](QSize s) { return kp::GaugeImage(s, barometer); }, {76, 75}},
      {"round thermometer 290", [&](QSize s) { return kp::GaugeImage(s, round); }, {291, 290}},
      {"vertical thermometer 275", [&](QSize s) { return kp::ThermometerImage(s, column); }, {92, 275}},
      {"vertical thermometer 75", [&](QSize s) { return kp::ThermometerImage(s, column); }, {26, 75}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage image = c.draw(c.size);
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

// The reference pictures were drawn from the instrument widgets before the
// pictures were drawn from data: the same values give the same picture, and
// the widget on the page shows what the painter draws.
TEST(InstrumentPictures, LookAsTheStationsPicturesHaveLooked) {
  // Reference PNGs come from the test data folder and are converted to ARGB32 so pixel reads
  // compare like formats. A missing file yields a null image, which the assertion below catches.
  const auto reference = [](const char* name) {
    return QImage(QStringLiteral(KESTROVA_TEST_DATA "/pictures/") + name + ".png")
        .convertToFormat(QImage::Format_ARGB32);
  };
  // Counts pixels where any channel, alpha included, differs by more than 8. It reads both images
  // over the first one's size, so the two must be the same size: a size assertion or a shared size
  // ensures this at each use.
  const auto differing = [](const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int row = 0; row < x.height(); ++row)
      for (int col = 0; col < x.width(); ++col) {
        const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
        n += std::abs(qRed(p) - qRed(q)) > 8 || std::abs(qGreen(p) - qGreen(q)) > 8 ||
             std::abs(qBlue(p) - qBlue(q)) > 8 || std::abs(qAlpha(p) - qAlpha(q)) > 8;
      }
    return n;
  };
  kp::GaugeFace barometer = kp::PressureGaugeFace();
  // PlaceBarometer(275, 603) gives 276 x 275, the size a barometer takes on the page at that
  // slider value.
  const QSize barometerSize = kp::PlaceBarometer(275, 603, "English").geometry.size();
  // Drawn before value and caption are set, so it shows the face as PressureGaugeFace returns it.
  const QImage waiting = kp::GaugeImage(QSize(290, 290), barometer);
  barometer.value = 1013.2;
  barometer.caption = kp::PressureText(1013.2);
  kp::GaugeFace round = kp::TemperatureGaugeFace();
  round.value = 21.37;
  round.caption = kp::TemperatureText(21.37);
  kp::ThermometerFace column;
  column.value = 21.37;
  column.liquid = kp::LiquidColorFor(21.37);
  const struct {
    const char* name;
    QImage drawn;
  } cases[] = {
      {"barometer_wait", waiting},
      {"barometer_275", kp::GaugeImage(barometerSize, barometer)},
      {"thermometer_round_200",
       kp::GaugeImage(kp::PlaceThermometer(200, 603, kp::ThermometerStyle::Round, "English").geometry.size(), round)},
      {"thermometer_vertical_275",
       kp::ThermometerImage(kp::PlaceThermometer(275, 603, kp::ThermometerStyle::Vertical, "English").geometry.size(),
                            column)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage expected = reference(c.name);
    ASSERT_FALSE(expected.isNull());
    ASSERT_EQ(c.drawn.size(), expected.size());
    // Allows one differing pixel in 500: 276 x 275 = 75900 pixels permit up to 151.
    EXPECT_LT(differing(c.drawn, expected), c.drawn.width() * c.drawn.height() / 500);
  }
  // The widget shows the same face.
  std::unique_ptr<ki::AngularGauge> widget(ki::MakePressureGauge());
  widget->resize(barometerSize);
  widget->setValue(barometer.value);
  widget->setCaption(barometer.caption);
  QImage shown(barometerSize, QImage::Format_ARGB32_Premultiplied);
  shown.fill(Qt::transparent);
  widget->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_EQ(differing(shown, kp::GaugeImage(barometerSize, barometer)), 0);
}

// Each probe sits at 60 percent of the hand's length. 60 hPa is 60 x 270 / 200 = 81 degrees of
// dial, enough to keep the second probe off the hand.
TEST(InstrumentPictures, HandPointsAtTheValue) {
  kp::GaugeFace face = kp::PressureGaugeFace();
  const QSize size(276, 275);
  for (double value : {920.0, 1000.0, 1013.3, 1080.0}) {
    SCOPED_TRACE(value);
    face.value = value;
    const QImage image = kp::GaugeImage(size, face);
    const auto g = kp::LayoutAngularGauge(kp::kPressureScale, QSizeF(size), value);
    // Dark along the hand, light where the hand would point for a
    // value 60 hPa away.
    const QPointF onHand = kp::DialPoint(g.centre, g.handLength * 0.6, g.handAngle);
    // Adds 60 below 1000 and subtracts it otherwise, so 920 compares with 980 and 1080 with 1020,
    // both inside the scale.
    const double away = kp::HandAngle(kp::kPressureScale, value < 1000 ? value + 60 : value - 60);
    const QPointF offHand = kp::DialPoint(g.centre, g.handLength * 0.6, away);
    EXPECT_TRUE(IsDark(image.pixel(onHand.toPoint()))) << std::hex << image.pixel(onHand.toPoint());
    EXPECT_FALSE(IsDark(image.pixel(offHand.toPoint())));
  }
}

// The bulb and a point 6 pixels below the liquid's top must show the liquid's colour, and 6 pixels
// above it the glass must be light (grey above 200). The first and last cases share the value 0
// and differ only in colour: grey before the first reading, blue once 0 is measured.
TEST(InstrumentPictures, LiquidShowsItsColourAndLevel) {
  const QSize size(92, 275);
  struct Case {
    const char* name;
    double value;
    QRgb liquid;
    bool (*looks)(QRgb);
  };
  const Case cases[] = {
      {"grey before the first value", 0, kp::kLiquidWaiting, Greyish},
      {"red when warm", 21.5, kp::LiquidColorFor(21.5), Reddish},
      {"blue at zero", 0.0, kp::LiquidColorFor(0.0), Bluish},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kp::ThermometerFace face;
    face.value = c.value;
    face.liquid = c.liquid;
    const QImage image = kp::ThermometerImage(size, face);
    const auto g = kp::LayoutThermometer(kp::kThermometerScale, QSizeF(size), c.value);
    const int x = qRound(g.tube.center().x());
    EXPECT_TRUE(c.looks(image.pixel(g.bulbCentre.toPoint())));
    // Liquid a little below its level, glass a little above it.
    EXPECT_TRUE(c.looks(image.pixel(x, qRound(g.liquidTopY + 6))));
    const QRgb above = image.pixel(x, qRound(g.liquidTopY - 6));
    EXPECT_GT(qGray(above), 200) << std::hex << above;
  }
}

// A file of plain text already at the target must be replaced by the PNG. Afterwards the folder
// holds only that file.
TEST(InstrumentPng, WritesTheTransparentPictureAndReplacesOldFiles) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("Barometer.png");
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("not a picture");
  }
  QString error;
  ASSERT_TRUE(kp::WritePngAtomically(kp::GaugeImage(QSize(276, 275), kp::PressureGaugeFace()), path, &error))
      << error.toStdString();
  QImageReader reader(path);
  EXPECT_EQ(reader.format(), "png");
  const QImage image = reader.read();
  ASSERT_EQ(image.size(), QSize(276, 275));
  // The bottom-left corner stays transparent and the centre of 276 x 275 opaque after the round
  // trip through the file.
  EXPECT_EQ(qAlpha(image.pixel(0, 274)), 0);
  EXPECT_EQ(qAlpha(image.pixel(138, 137)), 255);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Barometer.png"});
}

// Writing into a subfolder that does not exist fails and reports a message. It leaves neither the
// subfolder nor any other file behind.
TEST(InstrumentPng, ReportsAFolderThatCannotBeWritten) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QString error;
  EXPECT_FALSE(kp::WritePngAtomically(kp::ThermometerImage(QSize(92, 275), kp::ThermometerFace{}),
                                      dir.filePath("missing/Thermometer.png"), &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}
