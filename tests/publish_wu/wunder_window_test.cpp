// The Weather Underground window: typing the station ID, the home page link,
// and SendObservation against a real HTTP server on loopback.
#include "publish/windows/wunder_window.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include "language/language.h"
#include "platform/clock/clock.h"
#include "publish/wunderground/wunderground.h"
#include "tests/platform_services/env_guard.h"
#include "tests/publish_wu/loopback_http_server.h"
#include "tests/support/find_control.h"

namespace kestrova::publish {
using kestrova::testing::FindControl;
namespace {

using kestrova::testing::LoopbackHttpServer;

constexpr char kPath[] = "/weatherstation/updateweatherstation.php";

// Catches the URLs the window asks the desktop to open.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void Open(const QUrl& url) { urls.append(url); }
};

TEST(WunderWindowTest, TypedLettersBecomeCapitalsPastedTextKeepsItsCase) {
  settings::SettingsModel settings;
  WundergroundReports reports(settings);
  TfWunder w(settings, reports);
  auto* stationIdEdit = FindControl<QLineEdit>(w, "Edit1");
  stationIdEdit->setFocus();
  QTest::keyClicks(stationIdEdit, "ks-ut1 z");
  EXPECT_EQ(stationIdEdit->text(), "KS-UT1 Z");
  QTest::keyClick(stationIdEdit, Qt::Key_A, Qt::ControlModifier);  // select all, not "A"
  QTest::sendKeyEvent(QTest::Click, stationIdEdit, Qt::Key_unknown, QString::fromUtf8("\u00e4"), Qt::NoModifier);
  QTest::keyClicks(stationIdEdit, "b");  // only a-z change
  EXPECT_EQ(stationIdEdit->text(), QString::fromUtf8("\u00e4B"));
  stationIdEdit->clear();
  stationIdEdit->insert("pasted");
  EXPECT_EQ(stationIdEdit->text(), "pasted");
}

TEST(WunderWindowTest, IntervalListTakesNoTypedEntry) {
  settings::SettingsModel settings;
  WundergroundReports reports(settings);
  TfWunder w(settings, reports);
  w.show();
  auto* intervalCombo = FindControl<QComboBox>(w, "ComboBox1");
  intervalCombo->setCurrentIndex(3);
  intervalCombo->setFocus();
  QTest::keyClicks(intervalCombo, "10");
  QTest::keyClick(intervalCombo, Qt::Key_Return);
  EXPECT_FALSE(intervalCombo->isEditable());
  EXPECT_EQ(intervalCombo->count(), 10);
  EXPECT_GE(intervalCombo->currentIndex(), 0);
  EXPECT_LT(intervalCombo->currentIndex(), 10);
}

TEST(WunderWindowTest, PasswordShowsStars) {
  settings::SettingsModel settings;
  WundergroundReports reports(settings);
  TfWunder w(settings, reports);
  auto* passwordEdit = FindControl<QLineEdit>(w, "Edit2");
  passwordEdit->setText("s3cret");
  EXPECT_EQ(passwordEdit->echoMode(), QLineEdit::Password);
  EXPECT_EQ(passwordEdit->displayText(), "******");
}

TEST(WunderWindowTest, HomePageLinkTurnsRedUnderTheMouseAndOpensThePage) {
  settings::SettingsModel settings;
  WundergroundReports reports(settings);
  TfWunder w(settings, reports);
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler("https", &catcher, "Open");
  auto* homePageLink = FindControl<QLabel>(w, "HotLabel1");
  EXPECT_EQ(homePageLink->text(), QString::fromLatin1(kWundergroundHomePage));
  EXPECT_EQ(homePageLink->palette().color(QPalette::WindowText), QColor(0, 0, 128));
  EXPECT_FALSE(homePageLink->font().underline());

  QEvent enter(QEvent::Enter);
  QCoreApplication::sendEvent(homePageLink, &enter);
  EXPECT_EQ(homePageLink->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_TRUE(homePageLink->font().underline());
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(homePageLink, &leave);
  EXPECT_EQ(homePageLink->palette().color(QPalette::WindowText), QColor(0, 0, 128));
  EXPECT_FALSE(homePageLink->font().underline());

  QTest::mouseClick(homePageLink, Qt::LeftButton);
  QDesktopServices::unsetUrlHandler("https");
  ASSERT_EQ(catcher.urls.size(), 1);
  EXPECT_EQ(catcher.urls.front(), QUrl(kWundergroundHomePage));
}

// The station's reports shown in the window, with a recording server on
// loopback, a fixed clock and short time-outs.
class SendObservationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.Set("no_proxy", "*");
    env_.Unset("http_proxy");
    env_.Unset("all_proxy");
    env_.Unset("ALL_PROXY");
    const QDateTime now(QDate(2013, 3, 7), QTime(9, 5, 2), Qt::UTC);
    platform::SetClock([now] { return now; });
    SetWundergroundTimeouts(2000, 2000);
  }
  void TearDown() override {
    platform::SetClock({});
    SetWundergroundTimeouts(0, 0);
  }

  void StartServer(int status, const QByteArray& body, bool silent = false) {
    ASSERT_TRUE(server_.Start(status, body, silent)) << "python3 http.server did not start";
    env_.Set(kWundergroundAddressVariable, server_.Address());
  }

  // One report, and the wait for its reply.
  void Send() {
    reports_.Send(values_);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reports_.Running(); }, 10000));
  }

  void Fill(const QString& id, const QString& password, const QString& baromin, const QString& tempf) {
    FindControl<QLineEdit>(w_, "Edit1")->setText(id);
    FindControl<QLineEdit>(w_, "Edit2")->setText(password);
    values_ = {baromin, tempf};
  }

  EnvGuard env_;
  LoopbackHttpServer server_;
  settings::SettingsModel settings_;
  WundergroundReports reports_{settings_};
  TfWunder w_{settings_, reports_};
  WeatherValues values_;  // what the day record holds
};

TEST_F(SendObservationTest, SendsTheExactRequestAndShowsTheReply) {
  StartServer(200, "success\n");
  Fill("  iutrecht12 \t", " p&ss=w#rd ", HpaToInchesText(1013.25), CelsiusToFahrenheitText(21.37));
  Send();
  const auto seen = server_.NextRequest();
  EXPECT_EQ(seen.path, QByteArray(kPath) +
                           "?ID=iutrecht12&PASSWORD=p%26ss%3Dw%23rd&dateutc=2013-03-07+9%3A05%3A02"
                           "&baromin=29.925&tempf=70.47&softwaretype=Vintaro&action=updateraw");
  EXPECT_EQ(seen.agent, "Vintaro");
  EXPECT_EQ(FindControl<QPlainTextEdit>(w_, "Memo1")->toPlainText(), "success");
}

TEST_F(SendObservationTest, MissingFieldsSendNothingAndKeepTheMemo) {
  StartServer(200, "success\n");
  struct Case {
    const char* name;
    QString id, password, baromin, tempf;
  } cases[] = {
      {"no station ID", "", "pw", "29.925", "70.47"},
      {"station ID of blanks and control characters", " \t\x01 ", "pw", "29.925", "70.47"},
      {"no password", "KS1", "", "29.925", "70.47"},
      {"password of blanks", "KS1", "   ", "29.925", "70.47"},
      {"nothing measured yet", "KS1", "pw", "", ""},
      {"no pressure", "KS1", "pw", "", "70.47"},
      {"no temperature", "KS1", "pw", "29.925", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FindControl<QPlainTextEdit>(w_, "Memo1")->setPlainText("earlier reply");
    Fill(c.id, c.password, c.baromin, c.tempf);
    Send();
    EXPECT_EQ(FindControl<QPlainTextEdit>(w_, "Memo1")->toPlainText(), "earlier reply");
  }
  // The first request the server saw is this one: none of the above went out.
  Fill("KS2", "pw", "29.925", "70.47");
  Send();
  EXPECT_EQ(server_.NextRequest().path, QByteArray(kPath) +
                                            "?ID=KS2&PASSWORD=pw&dateutc=2013-03-07+9%3A05%3A02"
                                            "&baromin=29.925&tempf=70.47&softwaretype=Vintaro&action=updateraw");
}

TEST_F(SendObservationTest, ReplyTextAsTheServiceSentIt) {
  struct Case {
    const char* name;
    int status;
    QByteArray body;
    QString memo;
  } cases[] = {
      {"one trailing line feed removed", 200, "success\n", "success"},
      // The memo holds the kept carriage return as a line break.
      {"carriage return before it stays", 200, "success\r\n", "success\n"},
      {"only one line feed removed", 200, "success\n\n", "success\n"},
      {"refusal shown unchanged", 401, "ERROR: bad password\n", "ERROR: bad password"},
      {"empty reply empties the memo", 200, "", ""},
      {"long reply cut at 1024 bytes", 200, QByteArray(3000, 'x'), QString(1024, u'x')},
      {"redirect to plain http refused", 302, "moved\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackHttpServer server;
    ASSERT_TRUE(server.Start(c.status, c.body));
    env_.Set(kWundergroundAddressVariable, server.Address());
    FindControl<QPlainTextEdit>(w_, "Memo1")->setPlainText("earlier reply");
    Fill("KS1", "pw", "29.925", "70.47");
    Send();
    EXPECT_EQ(FindControl<QPlainTextEdit>(w_, "Memo1")->toPlainText(), c.memo);
    EXPECT_TRUE(server.NextRequest().path.startsWith(kPath));
    EXPECT_EQ(server.Unread(), QByteArray());  // one request, no retry, no redirect followed
  }
}

TEST_F(SendObservationTest, ServerThatNeverAnswersGivesAnEmptyMemoAndReturns) {
  StartServer(200, "", /*silent=*/true);
  FindControl<QPlainTextEdit>(w_, "Memo1")->setPlainText("earlier reply");
  Fill("KS1", "pw", "29.925", "70.47");
  Send();  // the reply comes at the total time-out
  EXPECT_TRUE(FindControl<QPlainTextEdit>(w_, "Memo1")->toPlainText().isEmpty());
  EXPECT_FALSE(server_.NextRequest().path.isEmpty());
}

TEST_F(SendObservationTest, NoServerGivesAnEmptyMemo) {
  // A port that was free a moment ago: the connection is refused.
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  const QByteArray address = "http://127.0.0.1:" + QByteArray::number(probe.serverPort());
  probe.close();
  env_.Set(kWundergroundAddressVariable, address);
  FindControl<QPlainTextEdit>(w_, "Memo1")->setPlainText("earlier reply");
  Fill("KS1", "pw", "29.925", "70.47");
  Send();
  EXPECT_TRUE(FindControl<QPlainTextEdit>(w_, "Memo1")->toPlainText().isEmpty());
}

// Servers that hang or drip, against the ticks of a minute: a report is due
// at the first tick, and (as if the interval were shorter than the time-out)
// again at every later one. The call returns at once, every tick measures, the
// due moments while the request still goes are skipped with a word in the
// memo, and the reply (empty, or what dripped in before the time-out) comes
// when the time-out ends the request.
TEST_F(SendObservationTest, HangingAndDrippingServersHoldUpNothing) {
  using Mode = LoopbackHttpServer::Mode;
  struct Case {
    const char* name;
    Mode mode;
    bool someReply;
  } cases[] = {{"hangs", Mode::Silent, false}, {"drips", Mode::Drip, true}};
  SetWundergroundTimeouts(1000, 1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackHttpServer server;
    ASSERT_TRUE(server.Start(c.mode));
    env_.Set(kWundergroundAddressVariable, server.Address());
    Fill("KS1", "pw", "29.925", "70.47");
    FindControl<QPlainTextEdit>(w_, "Memo1")->setPlainText("earlier reply");
    int measurements = 0;
    for (int second = 0; second < 60; second += 5) {
      ++measurements;
      reports_.Send(values_);
      if (second == 0)
        EXPECT_EQ(FindControl<QPlainTextEdit>(w_, "Memo1")->toPlainText(), "earlier reply") << "nothing to show yet";
      QCoreApplication::processEvents();
    }
    EXPECT_EQ(measurements, 12);
    EXPECT_TRUE(reports_.Running()) << "the request outlasts the minute's ticks";
    EXPECT_EQ(FindControl<QPlainTextEdit>(w_, "Memo1")->toPlainText(),
              "Previous report still running, this one skipped");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reports_.Running(); }, 10000));
    const QString reply = FindControl<QPlainTextEdit>(w_, "Memo1")->toPlainText();
    if (c.someReply) {
      EXPECT_FALSE(reply.isEmpty());
      EXPECT_EQ(reply, QString(reply.size(), u'x'));
    } else {
      EXPECT_TRUE(reply.isEmpty());
    }
    EXPECT_FALSE(server.NextRequest().path.isEmpty());
    EXPECT_EQ(server.Unread(), QByteArray()) << "one request only";
  }
}

TEST_F(SendObservationTest, SkipWordInDutch) {
  SetWundergroundTimeouts(1000, 1000);
  StartServer(200, "", /*silent=*/true);
  language::SetCurrentLanguage("Nederlands");
  Fill("KS1", "pw", "29.925", "70.47");
  reports_.Send(values_);
  reports_.Send(values_);
  EXPECT_EQ(FindControl<QPlainTextEdit>(w_, "Memo1")->toPlainText(), "Vorig rapport loopt nog, dit is overgeslagen");
  language::SetCurrentLanguage("English");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !reports_.Running(); }, 10000));
}

}  // namespace
}  // namespace kestrova::publish

#include "wunder_window_test.moc"
