#include "platform/singleinstance/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cstring>

#include "tests/platform_services/env_guard.h"

namespace kestrova::platform {
namespace {

constexpr int kPatienceMs = 10000;  // only a bound on a hang, never a speed check

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), 0700), 0);
    env.Set("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
  }

  // Lets the event loop run until nothing is left to do right now.
  static void Settle() {
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }

  const QString key = QStringLiteral("kestrova-test");
  QTemporaryDir runtime;
  EnvGuard env;
};

TEST_F(SingleInstanceTest, SecondStartRaisesTheFirst) {
  SingleInstance first(key);
  ASSERT_TRUE(first.TryBecomePrimary());
  EXPECT_TRUE(first.IsPrimary());
  EXPECT_TRUE(first.ServerName().startsWith(runtime.path() + QStringLiteral("/kestrova/")));
  QSignalSpy raised(&first, &SingleInstance::activationRequested);

  SingleInstance second(key);
  EXPECT_FALSE(second.TryBecomePrimary());
  EXPECT_FALSE(second.IsPrimary());
  Settle();
  EXPECT_EQ(raised.count(), 0) << "finding the first copy alone must not raise it";

  EXPECT_TRUE(second.NotifyPrimary());
  ASSERT_TRUE(raised.wait(kPatienceMs));
  Settle();
  EXPECT_EQ(raised.count(), 1);

  // A third start does the same.
  SingleInstance third(key);
  EXPECT_FALSE(third.TryBecomePrimary());
  EXPECT_TRUE(third.NotifyPrimary());
  ASSERT_TRUE(raised.wait(kPatienceMs));
}

TEST_F(SingleInstanceTest, OtherTalkOnTheSocketRaisesNothing) {
  SingleInstance first(key);
  ASSERT_TRUE(first.TryBecomePrimary());
  QSignalSpy raised(&first, &SingleInstance::activationRequested);
  for (const QByteArray& words : {QByteArray("hello\n"), QByteArray(200, 'x'), QByteArray("activate")}) {
    QLocalSocket socket;
    socket.connectToServer(first.ServerName());
    ASSERT_TRUE(socket.waitForConnected(kPatienceMs));
    socket.write(words);
    socket.waitForBytesWritten(kPatienceMs);
    socket.disconnectFromServer();
    Settle();
  }
  EXPECT_EQ(raised.count(), 0);
}

TEST_F(SingleInstanceTest, SocketOfACrashedFirstCopyIsTakenOver) {
  const QString name = SingleInstance(key).ServerName();
  // What a crash leaves: a socket file nobody listens on.
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(name);
    ASSERT_LT(path.size(), static_cast<qsizetype>(sizeof address.sun_path));
    std::memcpy(address.sun_path, path.constData(), path.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
  ASSERT_TRUE(QFileInfo::exists(name));

  SingleInstance restarted(key);
  ASSERT_TRUE(restarted.TryBecomePrimary());
  QSignalSpy raised(&restarted, &SingleInstance::activationRequested);
  SingleInstance second(key);
  EXPECT_FALSE(second.TryBecomePrimary());
  EXPECT_TRUE(second.NotifyPrimary());
  EXPECT_TRUE(raised.wait(kPatienceMs));
}

TEST_F(SingleInstanceTest, NameIsFreeAgainOnceTheFirstEnds) {
  {
    SingleInstance first(key);
    ASSERT_TRUE(first.TryBecomePrimary());
  }
  SingleInstance next(key);
  EXPECT_TRUE(next.TryBecomePrimary());
  // Nobody there to tell: reported, not hanging.
  SingleInstance lonely(QStringLiteral("kestrova-test-nobody"));
  EXPECT_FALSE(lonely.NotifyPrimary());
}

TEST_F(SingleInstanceTest, DefaultKeyIsPerUserAndSession) {
  env.Set("XDG_SESSION_ID", "3");
  env.Set("DISPLAY", ":0");
  env.Unset("WAYLAND_DISPLAY");
  const QString one = SingleInstance::DefaultKey();
  EXPECT_TRUE(one.startsWith(QStringLiteral("kestrova-%1-").arg(::geteuid()))) << one.toStdString();
  EXPECT_EQ(SingleInstance::DefaultKey(), one);
  env.Set("DISPLAY", ":1");
  EXPECT_NE(SingleInstance::DefaultKey(), one);
  env.Set("DISPLAY", ":0");
  env.Set("XDG_SESSION_ID", "4");
  EXPECT_NE(SingleInstance::DefaultKey(), one);
}

}  // namespace
}  // namespace kestrova::platform
