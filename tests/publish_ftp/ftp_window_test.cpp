// The FTP window against a real FTP server on loopback.
#include "publish/windows/ftp_window.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "language/language.h"
#include "platform/dialogs/dialogs.h"
#include "publish/ftp/curl_ftp_session.h"
#include "tests/publish_ftp/ftp_server.h"
#include "tests/support/find_control.h"

namespace kestrova::publish {
using kestrova::testing::FindControl;
namespace {
using platform::MessageIcon;
using platform::RecordingDialogs;
using testing::FtpServer;

// The libcurl client on the test server's port, counting the runs that
// opened one.
class WatchedSession : public CurlFtpSession {
 public:
  WatchedSession(int port, FtpTimeouts timeouts, int& opened) : CurlFtpSession(port, timeouts), opened_(opened) {}
  bool Open() override {
    ++opened_;
    return CurlFtpSession::Open();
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

// Every file below `dir` that a cut-off or unrenamed transfer left behind.
QStringList PartialFiles(const QString& dir) {
  QStringList found;
  QDirIterator it(dir, {"*.part"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) found << it.next();
  return found;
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
    FindControl<QLineEdit>(form, "EdtFtpHost")->setText(" 127.0.0.1 ");
    FindControl<QLineEdit>(form, "edtFtpUser")->setText(FtpServer::kUser);
    FindControl<QLineEdit>(form, "edtFtpPassword")->setText(FtpServer::kPassword);
  }
  void TearDown() override { language::SetCurrentLanguage("English"); }

  void UsePort(int port, FtpTimeouts timeouts = {5000, 5}) {
    uploads.SetSessionFactory(
        [this, port, timeouts] { return std::make_unique<WatchedSession>(port, timeouts, opened); });
  }

  // Writes the local copy of a slot, named like its remote file as the tick does.
  QString Local(const QString& name, const QByteArray& bytes) {
    QFile f(local.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  }
  // Until the run that is going has ended and said all it had to say.
  void WaitForTheRun() {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !uploads.Running(); }, 30000));
  }
  void Upload(const QString& a, const QString& b, const QString& c, const QString& d) {
    uploads.Transfer({a, b, c, d}, false);
    WaitForTheRun();
  }

  static FtpServer* server;
  QTemporaryDir local;
  settings::SettingsModel settings;
  FtpUploads uploads{settings};
  TForm2 form{settings, uploads};
  RecordingDialogs recorder;
  platform::ScopedDialogs scoped{&recorder};
  int opened = 0;
};
FtpServer* FtpWindow::server = nullptr;

TEST_F(FtpWindow, PasswordShowsStars) {
  auto* passwordEdit = FindControl<QLineEdit>(form, "edtFtpPassword");
  EXPECT_EQ(passwordEdit->echoMode(), QLineEdit::Password);
  EXPECT_EQ(passwordEdit->displayText(), QString(passwordEdit->text().size(), u'*'));
  EXPECT_FALSE(passwordEdit->text().isEmpty());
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
    FindControl<QLineEdit>(form, "Edit1")->setText(c.typedDir);
    FindControl<QLineEdit>(form, "Edit2")->setText("Druk #1 %41;?.png");  // reaches the server as typed
    FindControl<QCheckBox>(form, "CheckBox1")->setChecked(true);
    FindControl<QCheckBox>(form, "CheckBox2")->setChecked(true);
    FindControl<QCheckBox>(form, "CheckBox3")->setChecked(false);
    FindControl<QCheckBox>(form, "CheckBox4")->setChecked(true);
    Upload(Local(FindControl<QLineEdit>(form, "Edit2")->text(), pressure),
           Local(FindControl<QLineEdit>(form, "Edit3")->text(), {}),
           Local(FindControl<QLineEdit>(form, "Edit4")->text(), "baro"),
           Local(FindControl<QLineEdit>(form, "Edit5")->text(), thermometer));
    EXPECT_EQ(FindControl<QLabel>(form, "FTPstatusPanel")->text(), "Closed Internet connection");
    const QDir dir(server->Path(c.serverDir));
    EXPECT_EQ(ReadAll(dir.filePath("Druk #1 %41;?.png")), pressure);
    EXPECT_EQ(ReadAll(dir.filePath("Temperature.png")), QByteArray());
    EXPECT_FALSE(dir.exists("Barometer.png")) << "not checked";
    EXPECT_EQ(ReadAll(dir.filePath("Thermometer.png")), thermometer);
    EXPECT_EQ(PartialFiles(server->Home()), QStringList());
  }
}

TEST_F(FtpWindow, OneRunAtATimeOnOneConnectionIntoTheCreatedDirectory) {
  FindControl<QLineEdit>(form, "Edit1")->setText("up");
  for (const char* box : {"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4"})
    FindControl<QCheckBox>(form, box)->setChecked(true);
  const QByteArray bytes[] = {Pattern(20000, 1), "t", "b", "th"};
  const QString files[] = {Local("Pressure.png", bytes[0]), Local("Temperature.png", bytes[1]),
                           Local("Barometer.png", bytes[2]), Local("Thermometer.png", bytes[3])};
  const int sessionsBefore = server->Sessions();
  const int commandsBefore = server->Commands().size();
  uploads.Transfer({files[0], files[1], files[2], files[3]}, false);
  ASSERT_TRUE(uploads.Running()) << "the run goes on after the call has returned";
  EXPECT_FALSE(FindControl<QPushButton>(form, "Button1")->isEnabled());
  // Due again before the first run has ended: nothing starts, the status says so.
  uploads.Transfer({files[0], files[1], files[2], files[3]}, false);
  EXPECT_EQ(FindControl<QLabel>(form, "FTPstatusPanel")->text(), "Previous upload still running, this one skipped");
  WaitForTheRun();
  EXPECT_TRUE(FindControl<QPushButton>(form, "Button1")->isEnabled());
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(server->Sessions() - sessionsBefore, 1);
  EXPECT_EQ(FindControl<QLabel>(form, "FTPstatusPanel")->text(), "Closed Internet connection");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ReadAll(server->Path("up/" + QFileInfo(files[i]).fileName())), bytes[i]);
  EXPECT_EQ(PartialFiles(server->Home()), QStringList());
  // The directory is made once and entered by its name from the root, never
  // again by a relative name from inside it.
  const QStringList commands = server->Commands().mid(commandsBefore);
  EXPECT_EQ(commands.filter(QRegularExpression("^clear MKD ")), QStringList{"clear MKD /up"});
  EXPECT_EQ(commands.filter("/up/up"), QStringList()) << commands.join(", ").toStdString();
}

// Extra files (the exported web site) go after the pictures into folders of
// their own, made on the first run and found on the next; a run that fails
// hands them back; a test of the login takes none.
TEST_F(FtpWindow, ExtraFilesGoIntoTheirFoldersAndComeBackFromAFailedRun) {
  FindControl<QLineEdit>(form, "Edit1")->setText("site");
  FindControl<QCheckBox>(form, "CheckBox1")->setChecked(true);
  std::vector<FtpSlot> offered, handedBack;
  int takes = 0;
  uploads.SetExtraFiles({[&] {
                           ++takes;
                           return offered;
                         },
                         [&](const std::vector<FtpSlot>& files) { handedBack = files; }});
  QDir(local.path()).mkpath("data");
  const QString picture = Local("Pressure.png", "p");
  for (const QByteArray& day : {QByteArray("{\"day\":1}"), QByteArray("{\"day\":2}")}) {
    offered = {{false, "index.html", Local("index.html", "<html>")},
               {false, "data/day.json", Local("data/day.json", day)}};
    Upload(picture, {}, {}, {});
    EXPECT_EQ(FindControl<QLabel>(form, "FTPstatusPanel")->text(), "Closed Internet connection");
    EXPECT_EQ(ReadAll(server->Path("site/Pressure.png")), "p");
    EXPECT_EQ(ReadAll(server->Path("site/index.html")), "<html>");
    EXPECT_EQ(ReadAll(server->Path("site/data/day.json")), day);
    EXPECT_EQ(PartialFiles(server->Home()), QStringList());
    EXPECT_TRUE(handedBack.empty());
  }
  EXPECT_EQ(takes, 2);

  uploads.Transfer({}, true);
  WaitForTheRun();
  EXPECT_EQ(takes, 2) << "a test takes no files";

  FindControl<QLineEdit>(form, "edtFtpPassword")->setText("wrong");
  Upload(picture, {}, {}, {});
  EXPECT_EQ(FindControl<QLabel>(form, "FTPstatusPanel")->text(),
            "No FTP access: the server refused the user name or password");
  ASSERT_EQ(handedBack.size(), 2u);
  EXPECT_EQ(handedBack[1].remoteName, "data/day.json");
}

// A server that listens elsewhere than on 21 is named with its port, also
// one on an IPv6 address.
TEST(FtpHost, TheHostTypedNamesItsOwnPort) {
  language::SetCurrentLanguage("English");
  for (const char* address : {"127.0.0.1", "::1"}) {
    SCOPED_TRACE(address);
    FtpServer::Options options;
    options.address = address;
    FtpServer server(options);
    ASSERT_NE(server.Port(), 0) << "the FTP server did not start";
    const QString port = QString::number(server.Port());
    settings::SettingsModel settings;
    FtpUploads uploads(settings);
    TForm2 form(settings, uploads);
    // The program's session: port 21 unless the host says otherwise.
    uploads.SetSessionFactory([] {
      return std::make_unique<CurlFtpSession>(CurlFtpSession::kFtpPort, FtpTimeouts{5000, 5});
    });
    const QString host = QString(address).contains(':') ? "[" + QString(address) + "]:" + port : address + (":" + port);
    FindControl<QLineEdit>(form, "EdtFtpHost")->setText(host);
    FindControl<QLineEdit>(form, "edtFtpUser")->setText(FtpServer::kUser);
    FindControl<QLineEdit>(form, "edtFtpPassword")->setText(FtpServer::kPassword);
    FindControl<QLineEdit>(form, "Edit1")->setText("www");
    FindControl<QCheckBox>(form, "CheckBox1")->setChecked(true);
    QTemporaryDir local;
    QFile picture(local.filePath("Pressure.png"));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write("picture");
    picture.close();
    uploads.Transfer({picture.fileName(), {}, {}, {}}, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !uploads.Running(); }, 30000));
    EXPECT_EQ(FindControl<QLabel>(form, "FTPstatusPanel")->text(), "Closed Internet connection");
    EXPECT_EQ(ReadAll(server.Path("www/Pressure.png")), "picture");
  }
}

TEST(FtpHost, HostAndPortAsTyped) {
  const struct {
    const char* typed;
    const char* host;
    int port;
  } cases[] = {
      {"ftp.example.org", "ftp.example.org", 21},
      {"ftp.example.org:2121", "ftp.example.org", 2121},
      {"192.0.2.7:990", "192.0.2.7", 990},
      {"[2001:db8::7]:2121", "2001:db8::7", 2121},
      {"[2001:db8::7]", "2001:db8::7", 21},
      {"2001:db8::7", "2001:db8::7", 21},
      {"ftp.example.org:0", "ftp.example.org:0", 21},
      {"ftp.example.org:65536", "ftp.example.org:65536", 21},
      {"ftp.example.org:ftp", "ftp.example.org:ftp", 21},
      {"[2001:db8::7]:x", "[2001:db8::7]:x", 21},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const FtpAddress address = ParseFtpHost(c.typed, 21);
    EXPECT_EQ(address.host, c.host);
    EXPECT_EQ(address.port, c.port);
  }
}

TEST_F(FtpWindow, MissingLocalFileIsSkippedSilently) {
  FindControl<QLineEdit>(form, "Edit1")->setText("skip");
  FindControl<QCheckBox>(form, "CheckBox1")->setChecked(true);
  FindControl<QCheckBox>(form, "CheckBox2")->setChecked(true);
  Upload(local.filePath("Pressure.png"), Local("Temperature.png", "t"), QString(), QString());
  EXPECT_EQ(FindControl<QLabel>(form, "FTPstatusPanel")->text(), "Closed Internet connection");
  EXPECT_FALSE(QFile::exists(server->Path("skip/Pressure.png")));
  EXPECT_EQ(ReadAll(server->Path("skip/Temperature.png")), "t");
}

TEST_F(FtpWindow, LineBreaksInNamesSendNoExtraCommands) {
  FindControl<QCheckBox>(form, "CheckBox1")->setChecked(true);
  const QString file = Local("p.png", "p");
  FindControl<QLineEdit>(form, "Edit1")->setText("crlf");
  FindControl<QLineEdit>(form, "Edit2")->setText("p.png\r\nMKD injected");
  Upload(file, QString(), QString(), QString());
  EXPECT_EQ(FindControl<QLabel>(form, "FTPstatusPanel")->text(), "Can not create FTP file");
  FindControl<QLineEdit>(form, "Edit1")->setText("x\r\nMKD injected");
  FindControl<QLineEdit>(form, "Edit2")->setText("p.png");
  Upload(file, QString(), QString(), QString());
  EXPECT_EQ(FindControl<QLabel>(form, "FTPstatusPanel")->text(),
            "ChangeDir failed: the server directory cannot be opened or made there");
  EXPECT_TRUE(QDir(server->Path("crlf")).isEmpty());
  EXPECT_FALSE(QDir(server->Path("injected")).exists());
  EXPECT_FALSE(QDir(server->Path("crlf/injected")).exists());
}

TEST_F(FtpWindow, UploadWithNothingCheckedDoesNotConnect) {
  FindControl<QLabel>(form, "FTPstatusPanel")->setText("as before");
  Upload(Local("Pressure.png", "p"), Local("Temperature.png", "t"), QString(), QString());
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(FindControl<QLabel>(form, "FTPstatusPanel")->text(), "as before");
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
      {"wrong password", "English", 0, "127.0.0.1", "wrong", "", 0,
       "No FTP access: the server refused the user name or password"},
      {"same, Dutch", "Nederlands", 0, "127.0.0.1", "wrong", "", 0,
       "Geen FTP toegang: de server weigert de gebruikersnaam of het wachtwoord"},
      {"nobody listening", "English", closedPort, "127.0.0.1", FtpServer::kPassword, "", 0,
       "No FTP access: nothing accepts connections on that port"},
      {"nobody listening on the port typed", "English", 0, "127.0.0.1:" + QString::number(closedPort),
       FtpServer::kPassword, "", 0, "No FTP access: nothing accepts connections on that port"},
      {"host name not found", "English", 0, "no-such-host.invalid", FtpServer::kPassword, "", 0,
       "No FTP access: the host name was not found"},
      {"host that is no host name", "English", 0, "127.0.0.1/x@y", FtpServer::kPassword, "", 0, "No FTP access"},
      {"directory neither entered nor created", "English", 0, "127.0.0.1", FtpServer::kPassword, "locked/new", 0,
       "ChangeDir failed: the server directory cannot be opened or made there"},
      {"same, Dutch", "Nederlands", 0, "127.0.0.1", FtpServer::kPassword, "locked/new", 0,
       "ChangeDir mislukt: de map kan op de server niet worden geopend of gemaakt"},
      {"remote file not created", "English", 0, "127.0.0.1", FtpServer::kPassword, "locked", 1,
       "Can not create FTP file"},
      {"slot 1 not created, Dutch", "Nederlands", 0, "127.0.0.1", FtpServer::kPassword, "locked", 0,
       "Kan FTP file niet aanmaken"},
      {"slot 2 not created, Dutch", "Nederlands", 0, "127.0.0.1", FtpServer::kPassword, "locked", 1,
       "Kan FTP bestand niet aanmaken"},
      {"Dutch upload", "Nederlands", 0, "127.0.0.1", FtpServer::kPassword, "nl", 3, "Internet verbinding gesloten"},
  };
  QCheckBox* boxes[] = {FindControl<QCheckBox>(form, "CheckBox1"), FindControl<QCheckBox>(form, "CheckBox2"),
                        FindControl<QCheckBox>(form, "CheckBox3"), FindControl<QCheckBox>(form, "CheckBox4")};
  const QString files[] = {Local("1.png", "1"), Local("2.png", "2"), Local("3.png", "3"), Local("4.png", "4")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    language::SetCurrentLanguage(c.language);
    UsePort(c.port ? c.port : server->Port());
    FindControl<QLineEdit>(form, "EdtFtpHost")->setText(c.host);
    FindControl<QLineEdit>(form, "edtFtpPassword")->setText(c.password);
    FindControl<QLineEdit>(form, "Edit1")->setText(c.dir);
    for (int i = 0; i < 4; ++i) boxes[i]->setChecked(i == c.slot);
    Upload(files[0], files[1], files[2], files[3]);
    EXPECT_EQ(FindControl<QLabel>(form, "FTPstatusPanel")->text(), c.status);
    EXPECT_TRUE(recorder.Calls().isEmpty()) << "an upload shows no box";
  }
  EXPECT_EQ(ReadAll(server->Path("nl/Thermometer.png")), "4");
  EXPECT_TRUE(QDir(server->Path("locked")).isEmpty());
}

TEST_F(FtpWindow, TestButtonWithAFieldMissingAsksForItWithoutTheNetwork) {
  struct Case {
    const char* language;
    const char* field;
    QString message, caption;
  } cases[] = {
      {"English", "EdtFtpHost", "Please fill all fields!", "Information is missing"},
      {"English", "edtFtpUser", "Please fill all fields!", "Information is missing"},
      {"Nederlands", "edtFtpPassword", "A.u.b. alle velden invullen!", "Informatie ontbreekt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    language::SetCurrentLanguage(c.language);
    QLineEdit* field = FindControl<QLineEdit>(form, c.field);
    const QString kept = field->text();
    field->setText(QString());
    recorder.Clear();
    FindControl<QPushButton>(form, "Button1")->click();
    field->setText(kept);
    ASSERT_EQ(recorder.Calls().size(), 1);
    EXPECT_EQ(recorder.LastCall().text, c.message);
    EXPECT_EQ(recorder.LastCall().caption, c.caption);
    EXPECT_EQ(recorder.LastCall().icon, MessageIcon::Error);
    EXPECT_EQ(recorder.LastCall().owner, &form);
  }
  EXPECT_EQ(opened, 0);
}

TEST_F(FtpWindow, TestButtonChecksLoginAndDirectoryWhileTheWindowGoesOn) {
  struct Case {
    const char* name;
    const char* language;
    QString dir;
    QString status;
    QString message;  // empty: no box
  } cases[] = {
      {"root", "English", "", "Internet connection OK", "FTP settings are correct"},
      {"directory created", "English", "tested", "Internet connection OK", "FTP settings are correct"},
      {"Dutch", "Nederlands", "tested", "Internet verbinding OK", "FTP instellingen zijn correct"},
      {"directory impossible", "English", "locked/x",
       "ChangeDir failed: the server directory cannot be opened or made there", ""},
  };
  FindControl<QLineEdit>(form, "edtFtpPassword")
      ->setText(QString(" ") + FtpServer::kPassword + " ");  // trimmed for the login
  FindControl<QCheckBox>(form, "CheckBox1")->setChecked(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    language::SetCurrentLanguage(c.language);
    FindControl<QLineEdit>(form, "Edit1")->setText(c.dir);
    recorder.Clear();
    FindControl<QPushButton>(form, "Button1")->click();
    EXPECT_TRUE(uploads.Running());
    EXPECT_FALSE(FindControl<QPushButton>(form, "Button1")->isEnabled()) << "disabled while its run goes";
    EXPECT_TRUE(recorder.Calls().isEmpty()) << "the box waits for the run's end";
    WaitForTheRun();
    EXPECT_TRUE(FindControl<QPushButton>(form, "Button1")->isEnabled());
    EXPECT_EQ(FindControl<QLabel>(form, "FTPstatusPanel")->text(), c.status);
    if (c.message.isEmpty()) {
      EXPECT_TRUE(recorder.Calls().isEmpty());
    } else {
      ASSERT_EQ(recorder.Calls().size(), 1);
      EXPECT_EQ(recorder.LastCall().text, c.message);
      EXPECT_EQ(recorder.LastCall().caption, "FTP upload OK");
      EXPECT_EQ(recorder.LastCall().icon, MessageIcon::Information);
      EXPECT_EQ(recorder.LastCall().owner, &form);
    }
  }
  EXPECT_TRUE(QDir(server->Path("tested")).exists());
  EXPECT_TRUE(QDir(server->Path("tested")).isEmpty()) << "a test sends nothing";
}

// The servers that go wrong in the field, each against a minute of ticks at
// the 5-second interval with an upload due every 10 seconds: every tick
// measures, and hands the pictures over when an upload is due. The first
// run is still going when the minute's ticks are through: they never waited
// for it. Time-outs are shortened to keep the test quick.
TEST(FtpServers, TheTicksGoOnAndTheRunEndsWithItsStatus) {
  using Mode = FtpServer::Mode;
  struct Case {
    const char* name;
    FtpServer::Options server;
    FtpTimeouts timeouts;
    QString status;
    QStringList arrive;  // pictures that reach the server, whole
  } cases[] = {
      {"well",
       {Mode::Well},
       {5000, 5},
       "Closed Internet connection",
       {"Pressure.png", "Temperature.png", "Barometer.png", "Thermometer.png"}},
      {"accepts and never answers", {Mode::Mute}, {1500, 1}, "No FTP access: the server did not answer", {}},
      {"answers late, within the time-outs",
       {Mode::Slow, 0.05},
       {5000, 5},
       "Closed Internet connection",
       {"Pressure.png", "Temperature.png", "Barometer.png", "Thermometer.png"}},
      {"answers later than the time-outs", {Mode::Slow, 4}, {1500, 1}, "No FTP access: the server did not answer", {}},
      {"cuts the data connection after 8 KB",
       {Mode::CutData, 0, 8192},
       {5000, 5},
       "Closed Internet connection",
       {"Temperature.png", "Thermometer.png"}},
      {"offers TLS with a certificate that does not check",
       {Mode::BadCertificate},
       {5000, 5},
       "The server's certificate could not be verified",
       {}},
      {"refuses to rename",
       {Mode::NoRename},
       {5000, 5},
       "Closed Internet connection",
       {"Pressure.png", "Temperature.png", "Barometer.png", "Thermometer.png"}},
  };
  language::SetCurrentLanguage("English");
  RecordingDialogs recorder;
  platform::ScopedDialogs scoped(&recorder);
  QTemporaryDir local;
  const QMap<QString, QByteArray> pictures = {{"Pressure.png", Pattern(40000, 1)},
                                              {"Temperature.png", Pattern(100, 2)},
                                              {"Barometer.png", Pattern(20000, 3)},
                                              {"Thermometer.png", Pattern(50, 4)}};
  QStringList paths;
  for (auto it = pictures.begin(); it != pictures.end(); ++it) {
    QFile f(local.filePath(it.key()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(it.value());
  }
  for (const char* name : {"Pressure.png", "Temperature.png", "Barometer.png", "Thermometer.png"})
    paths << local.filePath(name);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FtpServer server(c.server);
    ASSERT_NE(server.Port(), 0) << "the FTP server did not start";
    settings::SettingsModel settings;
    FtpUploads uploads(settings);
    TForm2 form(settings, uploads);
    const FtpTimeouts timeouts = c.timeouts;
    const int port = server.Port();
    uploads.SetSessionFactory([port, timeouts] { return std::make_unique<CurlFtpSession>(port, timeouts); });
    FindControl<QLineEdit>(form, "EdtFtpHost")->setText("127.0.0.1");
    FindControl<QLineEdit>(form, "edtFtpUser")->setText(FtpServer::kUser);
    FindControl<QLineEdit>(form, "edtFtpPassword")->setText(FtpServer::kPassword);
    FindControl<QLineEdit>(form, "Edit1")->setText("www");
    for (const char* box : {"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4"})
      FindControl<QCheckBox>(form, box)->setChecked(true);

    int measurements = 0;
    QStringList statusAtDueMoments;
    for (int second = 0; second < 60; second += 5) {
      ++measurements;
      if (second % 10 == 0) {
        uploads.Transfer({paths[0], paths[1], paths[2], paths[3]}, false);
        statusAtDueMoments << FindControl<QLabel>(form, "FTPstatusPanel")->text();
      }
      QCoreApplication::processEvents();
    }
    EXPECT_EQ(measurements, 12);
    EXPECT_TRUE(uploads.Running()) << "the first run outlasts the minute's ticks";
    EXPECT_EQ(statusAtDueMoments.mid(1), QStringList(5, "Previous upload still running, this one skipped"));

    EXPECT_TRUE(QTest::qWaitFor([&] { return !uploads.Running(); }, 30000));
    EXPECT_EQ(FindControl<QLabel>(form, "FTPstatusPanel")->text(), c.status);
    EXPECT_TRUE(recorder.Calls().isEmpty());
    QStringList present = QDir(server.Path("www")).entryList(QDir::Files | QDir::Hidden);
    present.sort();
    QStringList expected = c.arrive;
    expected.sort();
    EXPECT_EQ(present, expected) << "no cut-off picture, no partial copy";
    for (const QString& name : c.arrive)
      EXPECT_EQ(ReadAll(server.Path("www/" + name)), pictures[name]) << name.toStdString();

    const QStringList commands = server.Commands();
    EXPECT_TRUE(commands.filter(QRegularExpression("^\\w+ (USER|PASS) ")).isEmpty() ||
                c.server.mode != Mode::BadCertificate)
        << "no login after a TLS failure: " << commands.join(", ").toStdString();
    if (c.server.mode == Mode::BadCertificate) {
      EXPECT_TRUE(commands.filter(QRegularExpression("^clear AUTH ")).size() > 0)
          << "TLS is asked for before the login: " << commands.join(", ").toStdString();
    }
  }
}

}  // namespace
}  // namespace kestrova::publish
