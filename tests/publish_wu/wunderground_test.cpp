// The texts a report is made of, and the request address built from them.
#include "publish/wunderground/wunderground.h"

#include <gtest/gtest.h>

#include <QLocale>

#include "platform/clock/clock.h"
#include "publish/windows/wunder_window.h"
#include "tests/platform_services/env_guard.h"

namespace kestrova::publish {
namespace {

TEST(WundergroundTextTest, PressureInInchesOfMercury) {
  struct Case {
    const char* name;
    double hpa;
    const char* text;
  } cases[] = {
      {"standard atmosphere", 1013.25, "29.925"},
      {"six significant digits first, then three decimals", 1035.7, "30.589"},
      {"round thousand", 1000.0, "29.534"},
      {"padded to three decimals", 1015.8893, "30.003"},  // 30.00300...
      {"low pressure", 950.0, "28.057"},
      {"zero", 0.0, "0.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HpaToInchesText(c.hpa), QString::fromLatin1(c.text));
  }
}

TEST(WundergroundTextTest, TemperatureInFahrenheit) {
  struct Case {
    const char* name;
    double celsius;
    const char* text;
  } cases[] = {
      {"room", 21.37, "70.47"},
      {"four significant digits leave 100.0", 37.8, "100.00"},
      {"below zero Celsius", -12.5, "9.50"},
      {"freezing point", 0.0, "32.00"},
      {"negative Fahrenheit carries a minus", -40.0, "-40.00"},
      {"halves away from zero", 20.025, "68.05"},  // 68.045 -> 68.05
      {"rounds to zero without a minus", -17.7799, "0.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CelsiusToFahrenheitText(c.celsius), QString::fromLatin1(c.text));
  }
}

TEST(WundergroundTextTest, PointEvenWhereTheLocaleUsesAComma) {
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::Dutch, QLocale::Netherlands));
  EXPECT_EQ(HpaToInchesText(1013.25), "29.925");
  EXPECT_EQ(CelsiusToFahrenheitText(21.37), "70.47");
  QLocale::setDefault(saved);
}

class UtcTimestampTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::SetClock({}); }
};

TEST_F(UtcTimestampTest, FormatsTheClockInUtc) {
  const QDate day(2013, 3, 7);
  struct Case {
    const char* name;
    QDateTime now;
    const char* text;
  } cases[] = {
      {"one-digit hour", QDateTime(day, QTime(9, 5, 2), Qt::UTC), "2013-03-07 9:05:02"},
      {"two-digit hour", QDateTime(day, QTime(14, 30, 0), Qt::UTC), "2013-03-07 14:30:00"},
      {"ten o'clock", QDateTime(day, QTime(10, 0, 0), Qt::UTC), "2013-03-07 10:00:00"},
      {"midnight", QDateTime(day, QTime(0, 0, 0), Qt::UTC), "2013-03-07 0:00:00"},
      {"two-digit month and day", QDateTime(QDate(2013, 12, 31), QTime(23, 59, 59), Qt::UTC), "2013-12-31 23:59:59"},
      {"local time east of UTC goes back a day", QDateTime(QDate(2013, 3, 8), QTime(0, 30, 0), Qt::OffsetFromUTC, 3600),
       "2013-03-07 23:30:00"},
      {"local time west of UTC", QDateTime(day, QTime(4, 5, 2), Qt::OffsetFromUTC, -5 * 3600), "2013-03-07 9:05:02"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QDateTime now = c.now;
    platform::SetClock([now] { return now; });
    EXPECT_EQ(UtcTimestamp(), QString::fromLatin1(c.text));
  }
}

TEST(WundergroundUrlTest, KeysInOrderAndValuesEncoded) {
  const QByteArray base = "https://weatherstation.wunderground.com/weatherstation/updateweatherstation.php";
  struct Case {
    const char* name;
    const char* id;
    QString password;
    const char* query;
  } cases[] = {
      {"plain values", "IUTRECHT12", "secret",
       "?ID=IUTRECHT12&PASSWORD=secret&dateutc=2013-03-07+9%3A05%3A02&baromin=29.925&tempf=70.47"
       "&softwaretype=Vintaro&action=updateraw"},
      {"separators in the password cannot add fields", "IUTRECHT12", "a&action=delete#x",
       "?ID=IUTRECHT12&PASSWORD=a%26action%3Ddelete%23x&dateutc=2013-03-07+9%3A05%3A02&baromin=29.925"
       "&tempf=70.47&softwaretype=Vintaro&action=updateraw"},
      {"blanks, plus, percent and slashes", "KS 1+2", "50% /?",
       "?ID=KS+1%2B2&PASSWORD=50%25+%2F%3F&dateutc=2013-03-07+9%3A05%3A02&baromin=29.925&tempf=70.47"
       "&softwaretype=Vintaro&action=updateraw"},
      {"non-ASCII as UTF-8", "IZÜRICH1", QString::fromUtf8("p\u00e4ss\u20ac"),
       "?ID=IZ%C3%9CRICH1&PASSWORD=p%C3%A4ss%E2%82%AC&dateutc=2013-03-07+9%3A05%3A02&baromin=29.925"
       "&tempf=70.47&softwaretype=Vintaro&action=updateraw"},
      {"line breaks cannot split the request", "ID\r\nX: y", "pw\n",
       "?ID=ID%0D%0AX%3A+y&PASSWORD=pw%0A&dateutc=2013-03-07+9%3A05%3A02&baromin=29.925&tempf=70.47"
       "&softwaretype=Vintaro&action=updateraw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WundergroundUrl(kWundergroundUploadAddress, QString::fromUtf8(c.id), c.password, "2013-03-07 9:05:02",
                              "29.925", "70.47"),
              base + c.query);
  }
}

TEST(WundergroundUrlTest, TestOverrideOnlyForLoopbackHttp) {
  struct Case {
    const char* name;
    const char* value;  // nullptr: variable not set
    const char* address;
  } cases[] = {
      {"not set", nullptr, "https://weatherstation.wunderground.com"},
      {"loopback with port", "http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"trailing slash", "http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
      {"localhost", "http://localhost:9", "http://localhost:9"},
      {"IPv6 loopback", "http://[::1]:9", "http://[::1]:9"},
      {"other host ignored", "http://example.com:80", "https://weatherstation.wunderground.com"},
      {"look-alike host ignored", "http://127.0.0.1.example.com", "https://weatherstation.wunderground.com"},
      {"other scheme ignored", "ftp://127.0.0.1:21", "https://weatherstation.wunderground.com"},
      {"path ignored", "http://127.0.0.1:8080/other", "https://weatherstation.wunderground.com"},
      {"user info ignored", "http://u:p@127.0.0.1:8080", "https://weatherstation.wunderground.com"},
      {"garbage ignored", "::not a url::", "https://weatherstation.wunderground.com"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnvGuard env;
    if (c.value) {
      env.Set(kWundergroundAddressVariable, c.value);
    } else {
      env.Unset(kWundergroundAddressVariable);
    }
    EXPECT_EQ(WundergroundUploadAddress(), QByteArray(c.address));
  }
}

}  // namespace
}  // namespace kestrova::publish
