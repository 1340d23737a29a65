// The FTP window against a real FTP server on loopback.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include "curl_ftp_session.h"
#include "dialogs.h"
#include "ftp_server.h"
#include "ftp_window.h"
#include "language.h"

namespace kestrova::publish {
namespace {
using platform::MessageIcon;
using platform::RecordingDialogs;
using testing::FtpServer;

// The libcurl client on the test server's port, noting what the window did with it.
class WatchedSession : public CurlFtpSession {
 public:
  WatchedSession(int port, int& opened) : CurlFtpSession(port), opened_(opened) {}
  bool open() override {
    ++opened_;
    return CurlFtpSession::open();
  }

 private:
  int& opened_;
};

QByteArray Pattern(qsizetype size, int seed) {
  QByteArray bytes(size, '\0');
  for (qsizetype i = 0; i < size; ++i) bytes[i] = char((i * 31 + seed * 7 + (i >> 8)) & 0xff);
  return bytes;
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class FtpWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = new FtpServer; }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(server->Port(), 0) << "the FTP server did not start";
    language::SetCurrentLanguage("English");
    UsePort(server->Port());
    form.EdtFtpHost->setText(" 127.0.0.1 ");
    form.edtFtpUser->setText(FtpServer::kUser);
    form.edtFtpPassword->setText(FtpServer::kPassword);
    form.setMeasurementTimer(&timer);
    timer.setInterval(1000);
  }
  void TearDown() override { language::SetCurrentLanguage("English"); }

  void UsePort(int port) {
    form.setSessionFactory([this, port] {
      timerRanDuringRun = timerRanDuringRun || timer.isActive();
      return std::make_unique<WatchedSession>(port, opened);
    });
  }

  // Writes the local copy of a slot, named like its remote file as the tick does.
  QString Local(const QString& name, const QByteArray& bytes) {
    QFile f(local.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  }
  void Upload(const QString& a, const QString& b, const QString& c, const QString& d) {
    form.FtpTransfer(a, b, c, d, false);
  }

  static FtpServer* server;
  QTemporaryDir local;
  TForm2 form;
  QTimer timer;
  RecordingDialogs recorder;
  platform::ScopedDialogs scoped{&recorder};
  int opened = 0;
  bool timerRanDuringRun = false;
};
FtpServer* FtpWindow::server = nullptr;

TEST_F(FtpWindow, PasswordShowsStars) {
  EXPECT_EQ(form.edtFtpPassword->echoMode(), QLineEdit::Password);
  EXPECT_EQ(form.edtFtpPassword->displayText(), QString(form.edtFtpPassword->text().size(), u'*'));
  EXPECT_FALSE(form.edtFtpPassword->text().isEmpty());
}

TEST_F(FtpWindow, UploadsTheCheckedPicturesByteForByte) {
  struct Case {
    const char* name;
    QString typedDir;
    QString serverDir;
  } cases[] = {
      {"root", "", ""},
      {"directory that is created", " pictures ", "pictures"},
      {"existing directory, relative to the root", "pictures", "pictures"},
  };
  const QByteArray pressure = Pattern(8192, 1), thermometer = Pattern(3 * 8192 + 17, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form.Edit1->setText(c.typedDir);
    form.Edit2->setText("Druk #1 %41;?.png");  // reaches the server as typed
    form.CheckBox1->setChecked(true);
    form.CheckBox2->setChecked(true);
    form.CheckBox3->setChecked(false);
    form.CheckBox4->setChecked(true);
    Upload(Local(form.Edit2->text(), pressure), Local(form.Edit3->text(), {}), Local(form.Edit4->text(), "baro"),
           Local(form.Edit5->text(), thermometer));
    EXPECT_EQ(form.FTPstatusPanel->text(), "Closed Internet connection");
    const QDir dir(server->Path(c.serverDir));
    EXPECT_EQ(ReadAll(dir.filePath("Druk #1 %41;?.png")), pressure);
    EXPECT_EQ(ReadAll(dir.filePath("Temperature.png")), QByteArray());
    EXPECT_FALSE(dir.exists("Barometer.png")) << "not checked";
    EXPECT_EQ(ReadAll(dir.filePath("Thermometer.png")), thermometer);
  }
}

TEST_F(FtpWindow, OneConnectionPerRunAndEventsRunWhileSending) {
  form.Edit1->setText("events");
  for (QCheckBox* box : {form.CheckBox1, form.CheckBox2, form.CheckBox3, form.CheckBox4}) box->setChecked(true);
  const QString files[] = {Local("Pressure.png", Pattern(20000, 1)), Local("Temperature.png", "t"),
                           Local("Barometer.png", "b"), Local("Thermometer.png", "th")};
  QString statusInEvent;
  int eventsSeen = 0;
  // Runs between two blocks of the first file; the Test button pressed there
  // must not start a second run on top of this one.
  QTimer::singleShot(0, &form, [&] {
    ++eventsSeen;
    statusInEvent = form.FTPstatusPanel->text();
    form.Button1->click();
  });
  const int sessionsBefore = server->Sessions();
  Upload(files[0], files[1], files[2], files[3]);
  EXPECT_EQ(eventsSeen, 1);
  EXPECT_EQ(statusInEvent, "Uploading file Pressure.png");
  EXPECT_TRUE(recorder.calls().isEmpty()) << "no test ran inside the upload";
  EXPECT_EQ(server->Sessions() - sessionsBefore, 1);
  EXPECT_EQ(form.FTPstatusPanel->text(), "Closed Internet connection");
  for (const QString& f : files) EXPECT_EQ(ReadAll(server->Path("events/" + QFileInfo(f).fileName())), ReadAll(f));
}

TEST_F(FtpWindow, MissingLocalFileIsSkippedSilently) {
  form.Edit1->setText("skip");
  form.CheckBox1->setChecked(true);
  form.CheckBox2->setChecked(true);
  Upload(local.filePath("Pressure.png"), Local("Temperature.png", "t"), QString(), QString());
  EXPECT_EQ(form.FTPstatusPanel->text(), "Closed Internet connection");
  EXPECT_FALSE(QFile::exists(server->Path("skip/Pressure.png")));
  EXPECT_EQ(ReadAll(server->Path("skip/Temperature.png")), "t");
}

TEST_F(FtpWindow, LineBreaksInNamesSendNoExtraCommands) {
  form.CheckBox1->setChecked(true);
  const QString file = Local("p.png", "p");
  form.Edit1->setText("crlf");
  form.Edit2->setText("p.png\r\nMKD injected");
  Upload(file, QString(), QString(), QString());
  EXPECT_EQ(form.FTPstatusPanel->text(), "Can not create FTP file");
  form.Edit1->setText("x\r\nMKD injected");
  form.Edit2->setText("p.png");
  Upload(file, QString(), QString(), QString());
  EXPECT_EQ(form.FTPstatusPanel->text(), "ChangeDir failed");
  EXPECT_TRUE(QDir(server->Path("crlf")).isEmpty());
  EXPECT_FALSE(QDir(server->Path("injected")).exists());
  EXPECT_FALSE(QDir(server->Path("crlf/injected")).exists());
}

TEST_F(FtpWindow, UploadWithNothingCheckedDoesNotConnect) {
  form.FTPstatusPanel->setText("as before");
  Upload(Local("Pressure.png", "p"), Local("Temperature.png", "t"), QString(), QString());
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(form.FTPstatusPanel->text(), "as before");
}

TEST_F(FtpWindow, FailuresShowTheirStatus) {
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const int closedPort = closed.serverPort();
  closed.close();
  struct Case {
    const char* name;
    const char* language;
    int port;  // 0: the test server
    QString host, password, dir;
    int slot;  // the one checked
    QString status;
  } cases[] = {
      {"wrong password", "English", 0, "127.0.0.1", "wrong", "", 0, "No FTP access"},
      {"nobody listening", "English", closedPort, "127.0.0.1", FtpServer::kPassword, "", 0, "No FTP access"},
      {"host that is no host name", "English", 0, "127.0.0.1/x@y", FtpServer::kPassword, "", 0, "No FTP access"},
      {"directory neither entered nor created", "English", 0, "127.0.0.1", FtpServer::kPassword, "locked/new", 0,
       "ChangeDir failed"},
      {"same, Dutch", "Nederlands", 0, "127.0.0.1", FtpServer::kPassword, "locked/new", 0, "ChangeDir mislukt"},
      {"remote file not created", "English", 0, "127.0.0.1", FtpServer::kPassword, "locked", 1,
       "Can not create FTP file"},
      {"slot 1 not created, Dutch", "Nederlands", 0, "127.0.0.1", FtpServer::kPassword, "locked", 0,
       "Kan FTP file niet aanmaken"},
      {"slot 2 not created, Dutch", "Nederlands", 0, "127.0.0.1", FtpServer::kPassword, "locked", 1,
       "Kan FTP bestand niet aanmaken"},
      {"Dutch upload", "Nederlands", 0, "127.0.0.1", FtpServer::kPassword, "nl", 3, "Internet verbinding gesloten"},
  };
  QCheckBox* boxes[] = {form.CheckBox1, form.CheckBox2, form.CheckBox3, form.CheckBox4};
  const QString files[] = {Local("1.png", "1"), Local("2.png", "2"), Local("3.png", "3"), Local("4.png", "4")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    language::SetCurrentLanguage(c.language);
    UsePort(c.port ? c.port : server->Port());
    form.EdtFtpHost->setText(c.host);
    form.edtFtpPassword->setText(c.password);
    form.Edit1->setText(c.dir);
    for (int i = 0; i < 4; ++i) boxes[i]->setChecked(i == c.slot);
    Upload(files[0], files[1], files[2], files[3]);
    EXPECT_EQ(form.FTPstatusPanel->text(), c.status);
    EXPECT_TRUE(recorder.calls().isEmpty()) << "an upload shows no box";
  }
  EXPECT_EQ(ReadAll(server->Path("nl/Thermometer.png")), "4");
  EXPECT_TRUE(QDir(server->Path("locked")).isEmpty());
}

TEST_F(FtpWindow, TestButtonWithAFieldMissingAsksForItWithoutTheNetwork) {
  struct Case {
    const char* language;
    QLineEdit* TForm2::*field;
    QString message, caption;
  } cases[] = {
      {"English", &TForm2::EdtFtpHost, "Please fill all fields!", "Information is missing"},
      {"English", &TForm2::edtFtpUser, "Please fill all fields!", "Information is missing"},
      {"Nederlands", &TForm2::edtFtpPassword, "A.u.b. alle velden invullen!", "Informatie ontbreekt"},
  };
  timer.start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    language::SetCurrentLanguage(c.language);
    const QString kept = (form.*c.field)->text();
    (form.*c.field)->setText(QString());
    recorder.clear();
    form.Button1->click();
    (form.*c.field)->setText(kept);
    ASSERT_EQ(recorder.calls().size(), 1);
    EXPECT_EQ(recorder.lastCall().text, c.message);
    EXPECT_EQ(recorder.lastCall().caption, c.caption);
    EXPECT_EQ(recorder.lastCall().icon, MessageIcon::Error);
    EXPECT_EQ(recorder.lastCall().owner, &form);
  }
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(timer.isActive());
}

TEST_F(FtpWindow, TestButtonChecksLoginAndDirectoryWithTheTimerPaused) {
  struct Case {
    const char* name;
    const char* language;
    QString dir;
    bool timerRunning;
    QString status;
    QString message;  // empty: no box
  } cases[] = {
      {"root", "English", "", true, "Internet connection OK", "FTP settings are correct"},
      {"directory created", "English", "tested", false, "Internet connection OK", "FTP settings are correct"},
      {"Dutch", "Nederlands", "tested", true, "Internet verbinding OK", "FTP instellingen zijn correct"},
      {"directory impossible", "English", "locked/x", true, "ChangeDir failed", ""},
  };
  form.edtFtpPassword->setText(QString(" ") + FtpServer::kPassword + " ");  // trimmed for the login
  form.CheckBox1->setChecked(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    language::SetCurrentLanguage(c.language);
    form.Edit1->setText(c.dir);
    c.timerRunning ? timer.start() : timer.stop();
    timerRanDuringRun = false;
    recorder.clear();
    form.Button1->click();
    EXPECT_FALSE(timerRanDuringRun);
    EXPECT_EQ(timer.isActive(), c.timerRunning);
    EXPECT_EQ(form.FTPstatusPanel->text(), c.status);
    if (c.message.isEmpty()) {
      EXPECT_TRUE(recorder.calls().isEmpty());
    } else {
      ASSERT_EQ(recorder.calls().size(), 1);
      EXPECT_EQ(recorder.lastCall().text, c.message);
      EXPECT_EQ(recorder.lastCall().caption, "FTP upload OK");
      EXPECT_EQ(recorder.lastCall().icon, MessageIcon::Information);
      EXPECT_EQ(recorder.lastCall().owner, &form);
    }
  }
  EXPECT_TRUE(QDir(server->Path("tested")).exists());
  EXPECT_TRUE(QDir(server->Path("tested")).isEmpty()) << "a test sends nothing";
}

// A login-only FTP server that answers AUTH with TLS under a self-made
// certificate, which the client cannot check; it notes the commands it gets.
constexpr char kTlsServerScript[] = R"(
import socket, ssl, sys
cert, key, password = sys.argv[1:4]
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(5)
print(listener.getsockname()[1], flush=True)
while True:
    conn, _ = listener.accept()
    reader = conn.makefile("rb")
    conn.sendall(b"220 ready\r\n")
    for raw in reader:
        line = raw.decode().strip()
        verb = line.split(" ")[0].upper()
        print(verb, file=sys.stderr, flush=True)
        if verb == "AUTH":
            conn.sendall(b"234 go ahead\r\n")
            try:
                context.wrap_socket(conn, server_side=True)
            except Exception:
                pass
            break
        answers = {"USER": "331 password", "PWD": '257 "/"', "CWD": "250 ok", "QUIT": "221 bye"}
        if verb == "PASS":
            answer = "230 in" if line[5:] == password else "530 no"
        else:
            answer = answers.get(verb, "502 no")
        conn.sendall((answer + "\r\n").encode())
        if verb == "QUIT":
            break
    conn.close()
)";

TEST(FtpTls, ServerWithAnUncheckableCertificateIsUsedWithoutTls) {
  QTemporaryDir dir;
  QProcess openssl;
  openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-days",
                            "1", "-keyout", dir.filePath("key.pem"), "-out", dir.filePath("cert.pem")});
  ASSERT_TRUE(openssl.waitForFinished(60000) && openssl.exitCode() == 0);
  QProcess server;
  server.setStandardErrorFile(dir.filePath("commands.log"));
  server.start("/usr/bin/python3", {"-c", kTlsServerScript, dir.filePath("cert.pem"), dir.filePath("key.pem"),
                                    "se cret"});
  ASSERT_TRUE(server.waitForStarted(10000) && server.waitForReadyRead(20000));
  const int port = server.readLine().trimmed().toInt();

  RecordingDialogs recorder;
  platform::ScopedDialogs scoped(&recorder);
  TForm2 form;
  form.setSessionFactory([port] { return std::make_unique<CurlFtpSession>(port); });
  form.EdtFtpHost->setText("127.0.0.1");
  form.edtFtpUser->setText("station");
  form.edtFtpPassword->setText("se cret");
  form.Button1->click();
  EXPECT_EQ(form.FTPstatusPanel->text(), "Internet connection OK");
  EXPECT_EQ(recorder.lastCall().text, "FTP settings are correct");

  server.kill();
  server.waitForFinished(10000);
  QFile log(dir.filePath("commands.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QList<QByteArray> commands = log.readAll().split('\n');
  ASSERT_FALSE(commands.isEmpty());
  EXPECT_EQ(commands.front(), "AUTH") << "TLS is asked for first";
  EXPECT_TRUE(commands.contains("PASS"));
}

}  // namespace
}  // namespace kestrova::publish
