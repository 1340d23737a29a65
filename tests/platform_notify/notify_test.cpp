// The notifier against a notification service the test registers on its own
// session bus, as a desktop would: what arrives is what was sent.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusError>
#include <QMutex>
#include <QMutexLocker>
#include <QTest>
#include <QThread>
#include <QVariantMap>
#include <optional>

#include "platform/notify/desktop_notifier.h"
#include "tests/support/dbus_session.h"

namespace kestrova::platform {

// What a desktop's notification service receives. It lives on a thread of
// its own, as a desktop's service lives in a process of its own, so that a
// caller that blocks for the answer is answered.
class NotificationService : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  struct Received {
    QString appName, icon, summary, body;
    uint replacesId;
    QVariantMap hints;
    int expireTimeout;
  };

  std::vector<Received> All() const {
    QMutexLocker lock(&mutex_);
    return received_;
  }

 public slots:
  uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary, const QString& body,
              const QStringList&, const QVariantMap& hints, int expireTimeout) {
    QMutexLocker lock(&mutex_);
    received_.push_back({appName, icon, summary, body, replacesId, hints, expireTimeout});
    return replacesId != 0 ? replacesId : static_cast<uint>(received_.size() + 40);
  }
  QStringList GetCapabilities() { return {QStringLiteral("body")}; }

 private:
  mutable QMutex mutex_;
  std::vector<Received> received_;
};

namespace {

class NotifyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(bus_.Address().isEmpty()) << bus_.Error().toStdString();
    client_ = QDBusConnection::connectToBus(bus_.Address(), QStringLiteral("notify-test-client"));
    ASSERT_TRUE(client_->isConnected()) << client_->lastError().message().toStdString();
  }
  void TearDown() override {
    if (serviceThread_.isRunning()) {
      serviceThread_.quit();
      serviceThread_.wait();
    }
    delete service_;
    client_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("notify-test-client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("notify-test-service"));
  }

  // Registers the notification service on the bus.
  void StartService() {
    service_ = new NotificationService;
    service_->moveToThread(&serviceThread_);
    serviceThread_.start();
    QDBusConnection bus = QDBusConnection::connectToBus(bus_.Address(), QStringLiteral("notify-test-service"));
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), service_,
                                   QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
  }

  testing::PrivateSessionBus bus_;
  std::optional<QDBusConnection> client_;
  QThread serviceThread_;
  NotificationService* service_ = nullptr;
};

TEST_F(NotifyTest, ServiceReceivesWhatWasSent) {
  StartService();
  DesktopNotifier notifier(*client_);
  Notification n;
  n.summary = QStringLiteral("Pressure falling quickly");
  n.body = QStringLiteral("-4.1 hPa in 3 hours (alarm at -3.6 hPa) — «ünïcode» & <b>");
  n.urgency = Notification::Urgency::Critical;

  const NotifyResult waited = notifier.ShowAndWait(n);
  EXPECT_TRUE(waited.delivered) << waited.error.toStdString();
  EXPECT_EQ(waited.id, 41u);

  std::optional<NotifyResult> async;
  n.summary = QStringLiteral("Luchtdruk daalt niet meer snel");
  n.urgency = Notification::Urgency::Normal;
  n.replacesId = waited.id;
  notifier.Show(n, [&](const NotifyResult& r) { async = r; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return async.has_value(); }, 5000));
  EXPECT_TRUE(async->delivered) << async->error.toStdString();
  EXPECT_EQ(async->id, waited.id) << "the second replaced the first";

  const auto received = service_->All();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].appName, "Kestrova");
  EXPECT_EQ(received[0].icon, "kestrova");
  EXPECT_EQ(received[0].summary, "Pressure falling quickly");
  EXPECT_EQ(received[0].body, QStringLiteral("-4.1 hPa in 3 hours (alarm at -3.6 hPa) — «ünïcode» & <b>"));
  EXPECT_EQ(received[0].replacesId, 0u);
  EXPECT_EQ(received[0].hints.value(QStringLiteral("urgency")).toInt(), 2);
  EXPECT_EQ(received[0].expireTimeout, -1);
  EXPECT_EQ(received[1].summary, "Luchtdruk daalt niet meer snel");
  EXPECT_EQ(received[1].replacesId, 41u);
  EXPECT_EQ(received[1].hints.value(QStringLiteral("urgency")).toInt(), 1);
}

TEST_F(NotifyTest, NoServiceMeansNotDelivered) {
  DesktopNotifier notifier(*client_);
  Notification n;
  n.summary = QStringLiteral("nobody listens");
  const NotifyResult waited = notifier.ShowAndWait(n, 2000);
  EXPECT_FALSE(waited.delivered);
  EXPECT_FALSE(waited.error.isEmpty());

  std::optional<NotifyResult> async;
  notifier.Show(
      n, [&](const NotifyResult& r) { async = r; }, 2000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return async.has_value(); }, 5000));
  EXPECT_FALSE(async->delivered);

  // A bus that is not there at all.
  const QDBusConnection none =
      QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("notify-test-none"));
  DesktopNotifier offline(none);
  EXPECT_FALSE(offline.ShowAndWait(n).delivered);
  bool called = false;
  offline.Show(n, [&](const NotifyResult& r) { called = !r.delivered && !r.error.isEmpty(); });
  EXPECT_TRUE(called) << "told at once";
  QDBusConnection::disconnectFromBus(QStringLiteral("notify-test-none"));
}

}  // namespace
}  // namespace kestrova::platform

#include "notify_test.moc"
