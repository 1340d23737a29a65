// The order of steps of one FTP run, against a scripted session.
#include "publish/ftp/ftp_uploader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <set>
#include <vector>

#include "language/language.h"

namespace kestrova::publish {
namespace {

class ScriptedSession : public FtpSession {
 public:
  bool openOk = true, mkdOk = true, renameOk = true;
  LoginResult loginResult = LoginResult::LoggedIn;
  std::set<QString> missingDirs;  // ChangeDirectory fails for these
  std::set<QString> uncreatable;  // StoreFile: CreateFailed
  std::set<QString> unreadable;   // StoreFile: LocalOpenFailed (as the client reports it)
  int failWriteAtBlock = -1;      // StoreFile: WriteFailed at this block
  QStringList log;
  std::vector<std::int64_t> reads;  // every readBlock result, in order
  QByteArray received;              // what all stores read

  bool Open() override {
    log << "open";
    return openOk;
  }
  LoginResult Login(const QString& h, const QString& u, const QString& p) override {
    log << QString("login [%1] [%2] [%3]").arg(h, u, p);
    return loginResult;
  }
  bool ChangeDirectory(const QString& d) override {
    log << "cwd " + d;
    return !missingDirs.contains(d);
  }
  bool CreateDirectory(const QString& d) override {
    log << "mkd " + d;
    if (mkdOk) missingDirs.erase(d);
    return mkdOk;
  }
  StoreResult StoreFile(const QString& name, const OpenLocal& openLocal, const ReadBlock& readBlock) override {
    log << "store " + name;
    if (uncreatable.contains(name)) return StoreResult::CreateFailed;
    if (unreadable.contains(name)) return StoreResult::LocalOpenFailed;
    if (!openLocal()) return StoreResult::LocalOpenFailed;
    char buffer[65536];  // more than a block: the run must keep to 8192
    for (int block = 0;; ++block) {
      const std::int64_t n = readBlock(buffer, sizeof buffer);
      reads.push_back(n);
      if (n <= 0) return StoreResult::Sent;
      if (block == failWriteAtBlock) return StoreResult::WriteFailed;
      received.append(buffer, n);
    }
  }
  bool RenameFile(const QString& from, const QString& to) override {
    log << "rename " + from + " " + to;
    return renameOk;
  }
  bool DeleteFile(const QString& name) override {
    log << "delete " + name;
    return true;
  }
  void Close() override { log << "close"; }
};

// Only the stores, renames and deletes of a log.
QStringList FileSteps(const QStringList& log) {
  QStringList steps;
  for (const QString& line : log)
    if (line.startsWith("store ") || line.startsWith("rename ") || line.startsWith("delete ")) steps << line;
  return steps;
}

class FtpRun : public ::testing::Test {
 protected:
  void SetUp() override {
    language::SetCurrentLanguage("English");
    settings.host = "ftp.example.org";
    settings.user = "station";
    settings.password = "secret";
    const char* names[] = {"Pressure.png", "Temperature.png", "Barometer.png", "Thermometer.png"};
    for (int i = 0; i < 4; ++i) settings.pictures[i] = {false, names[i], dir.filePath(names[i])};
  }
  void TearDown() override { language::SetCurrentLanguage("English"); }

  void WriteLocal(int slot, qsizetype size) {
    QFile f(settings.pictures[slot].localPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i) bytes[i] = char((i * 7 + slot) & 0xff);
    f.write(bytes);
  }
  void Check(int slot, qsizetype size) {
    settings.pictures[slot].checked = true;
    WriteLocal(slot, size);
  }
  FtpRunResult Run() {
    hooks.showStatus = [this](const FtpStatus& s) { statuses << s.Text(); };
    return RunFtpTransfer(settings, session, hooks);
  }

  QTemporaryDir dir;
  FtpRunSettings settings;
  ScriptedSession session;
  FtpRunHooks hooks;
  QStringList statuses;
};

TEST_F(FtpRun, NothingHappensWithoutAPictureOrWithAnEmptyField) {
  EXPECT_EQ(Run(), FtpRunResult::NotStarted) << "upload with no box checked";
  EXPECT_TRUE(session.log.isEmpty());

  Check(0, 10);
  for (QString FtpRunSettings::*field : {&FtpRunSettings::host, &FtpRunSettings::user, &FtpRunSettings::password}) {
    for (bool test : {false, true}) {
      FtpRunSettings saved = settings;
      settings.*field = QString();
      settings.testOnly = test;
      EXPECT_EQ(Run(), FtpRunResult::NotStarted);
      settings = saved;
    }
  }
  EXPECT_TRUE(session.log.isEmpty());
  EXPECT_TRUE(statuses.isEmpty());
}

TEST_F(FtpRun, LoginTrimsBlanksAndControlCharactersOnly) {
  settings.testOnly = true;
  settings.host = "  ftp.example.org\r\n";
  settings.user = " station\t";
  settings.password = "   ";  // a blank-only password goes out empty
  EXPECT_EQ(Run(), FtpRunResult::TestPassed);
  EXPECT_EQ(session.log, (QStringList{"open", "login [ftp.example.org] [station] []", "cwd /", "close"}));
  EXPECT_EQ(statuses, QStringList{"Internet connection OK"});

  // U+00A0 is a password byte like any other (0xA0 in the settings file's code page).
  session = ScriptedSession{};
  settings.password = QString::fromUtf8("\u00a0pw\u00a0\x01");
  settings.directory = QString::fromUtf8("\x02 dir\u00a0");
  Run();
  EXPECT_EQ(session.log.at(1), QString::fromUtf8("login [ftp.example.org] [station] [\u00a0pw\u00a0]"));
  EXPECT_EQ(session.log.at(3), QString::fromUtf8("cwd dir\u00a0"));
}

TEST_F(FtpRun, ConnectionFailures) {
  using Login = FtpSession::LoginResult;
  struct Case {
    const char* name;
    const char* language;
    bool openOk;
    Login login;
    FtpRunResult result;
    QStringList log;
    QString status;
  } cases[] = {
      {"no client",
       "English",
       false,
       Login::LoggedIn,
       FtpRunResult::NoInternet,
       {"open"},
       "Can not connect to the internet"},
      {"login refused",
       "English",
       true,
       Login::Refused,
       FtpRunResult::NoAccess,
       {"open", "login [ftp.example.org] [station] [secret]", "close"},
       "No FTP access"},
      {"login refused, and said so",
       "English",
       true,
       Login::LoginRefused,
       FtpRunResult::LoginRefused,
       {"open", "login [ftp.example.org] [station] [secret]", "close"},
       "No FTP access: the server refused the user name or password"},
      {"host not found",
       "English",
       true,
       Login::HostNotFound,
       FtpRunResult::HostNotFound,
       {"open", "login [ftp.example.org] [station] [secret]", "close"},
       "No FTP access: the host name was not found"},
      {"nothing listening, Dutch",
       "Nederlands",
       true,
       Login::ConnectionRefused,
       FtpRunResult::ConnectionRefused,
       {"open", "login [ftp.example.org] [station] [secret]", "close"},
       "Geen FTP toegang: op die poort worden geen verbindingen aangenomen"},
      {"no answer",
       "English",
       true,
       Login::NoAnswer,
       FtpRunResult::NoAnswer,
       {"open", "login [ftp.example.org] [station] [secret]", "close"},
       "No FTP access: the server did not answer"},
      {"certificate that does not check",
       "English",
       true,
       Login::CertificateNotVerified,
       FtpRunResult::CertificateNotVerified,
       {"open", "login [ftp.example.org] [station] [secret]", "close"},
       "The server's certificate could not be verified"},
      {"same, Dutch",
       "Nederlands",
       true,
       Login::CertificateNotVerified,
       FtpRunResult::CertificateNotVerified,
       {"open", "login [ftp.example.org] [station] [secret]", "close"},
       "Het certificaat van de server kon niet worden gecontroleerd"},
  };
  Check(0, 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    language::SetCurrentLanguage(c.language);
    session = ScriptedSession{};
    session.openOk = c.openOk;
    session.loginResult = c.login;
    statuses.clear();
    EXPECT_EQ(Run(), c.result);
    EXPECT_EQ(session.log, c.log);
    EXPECT_EQ(statuses, QStringList{c.status});
  }
}

TEST_F(FtpRun, ServerDirectory) {
  struct Case {
    const char* name;
    QString typed;
    std::set<QString> missing;
    bool mkdOk;
    FtpRunResult result;
    QStringList dirSteps;  // log between login and the end
    QString lastStatus;
  } cases[] = {
      {"empty: the root", "  ", {}, true, FtpRunResult::TestPassed, {"cwd /"}, "Internet connection OK"},
      {"existing, trimmed",
       " www/pics ",
       {},
       true,
       FtpRunResult::TestPassed,
       {"cwd /", "cwd www/pics"},
       "Internet connection OK"},
      {"created, then entered",
       "pics",
       {"pics"},
       true,
       FtpRunResult::TestPassed,
       {"cwd /", "cwd pics", "mkd pics", "cwd pics"},
       "Internet connection OK"},
      {"neither entered nor created",
       "pics",
       {"pics"},
       false,
       FtpRunResult::ChangeDirFailed,
       {"cwd /", "cwd pics", "mkd pics"},
       "ChangeDir failed: the server directory cannot be opened or made there"},
  };
  settings.testOnly = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    session = ScriptedSession{};
    session.missingDirs = c.missing;
    session.mkdOk = c.mkdOk;
    statuses.clear();
    settings.directory = c.typed;
    EXPECT_EQ(Run(), c.result);
    EXPECT_EQ(session.log.mid(2), c.dirSteps + QStringList{"close"});
    EXPECT_EQ(statuses.back(), c.lastStatus);
  }
}

TEST_F(FtpRun, SendsCheckedExistingSlotsInOrderInBlocksOf8192) {
  Check(0, 8192);    // one full block, then the empty read that ends it
  Check(1, 0);       // an empty file is still created
  WriteLocal(2, 5);  // written but not checked
  Check(3, 20000);
  EXPECT_EQ(Run(), FtpRunResult::Finished);
  EXPECT_EQ(session.log.mid(3),
            (QStringList{"store Pressure.png.part", "rename Pressure.png.part Pressure.png",
                         "store Temperature.png.part", "rename Temperature.png.part Temperature.png",
                         "store Thermometer.png.part", "rename Thermometer.png.part Thermometer.png", "close"}));
  EXPECT_EQ(session.reads, (std::vector<std::int64_t>{8192, 0, 0, 8192, 8192, 3616, 0}));
  EXPECT_EQ(statuses,
            (QStringList{"Internet connection OK", "Uploading file Pressure.png", "Uploading file Temperature.png",
                         "Uploading file Thermometer.png", "Closed Internet connection"}));
  QFile last(settings.pictures[3].localPath);
  ASSERT_TRUE(last.open(QIODevice::ReadOnly));
  QFile first(settings.pictures[0].localPath);
  ASSERT_TRUE(first.open(QIODevice::ReadOnly));
  EXPECT_EQ(session.received, first.readAll() + last.readAll());
}

TEST_F(FtpRun, MissingLocalFileAndFailedWriteEndOnlyTheirSlot) {
  settings.pictures[0].checked = true;  // checked, but no local file
  Check(1, 20000);
  Check(2, 10);
  session.failWriteAtBlock = 1;  // the second block of the temperature graph
  EXPECT_EQ(Run(), FtpRunResult::Finished);
  EXPECT_EQ(FileSteps(session.log),
            (QStringList{"store Temperature.png.part", "delete Temperature.png.part", "store Barometer.png.part",
                         "rename Barometer.png.part Barometer.png"}))
      << "the cut-off copy is deleted, never renamed";
  EXPECT_EQ(statuses, (QStringList{"Internet connection OK", "Uploading file Temperature.png",
                                   "Uploading file Barometer.png", "Closed Internet connection"}));
}

TEST_F(FtpRun, RemoteFileNotCreatedEndsTheRunWithTheSlotsWording) {
  struct Case {
    const char* language;
    int failingSlot;
    QString status;
  } cases[] = {
      {"English", 0, "Can not create FTP file"},          {"English", 2, "Can not create FTP file"},
      {"Nederlands", 0, "Kan FTP file niet aanmaken"},    {"Nederlands", 1, "Kan FTP bestand niet aanmaken"},
      {"Nederlands", 3, "Kan FTP bestand niet aanmaken"},
  };
  for (int slot = 0; slot < 4; ++slot) Check(slot, 100);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.language << " slot " << c.failingSlot + 1);
    language::SetCurrentLanguage(c.language);
    session = ScriptedSession{};
    const QString name = settings.pictures[c.failingSlot].remoteName;
    session.uncreatable = {name + ".part", name};
    statuses.clear();
    EXPECT_EQ(Run(), FtpRunResult::CreateFailed);
    EXPECT_EQ(session.log.filter("store ").size(), c.failingSlot + 2) << "later pictures are not sent";
    EXPECT_EQ(session.log.filter("store ").mid(c.failingSlot),
              (QStringList{"store " + name + ".part", "store " + name}))
        << "the picture's own name is tried when the partial one is refused";
    EXPECT_EQ(session.log.back(), "close");
    EXPECT_EQ(statuses.back(), c.status);
    EXPECT_EQ(statuses.size(), c.failingSlot + 2);
  }
}

TEST_F(FtpRun, LocalFileThatCannotBeOpenedEndsTheRun) {
  for (int slot = 0; slot < 4; ++slot) Check(slot, 100);
  session.unreadable = {"Temperature.png.part"};
  EXPECT_EQ(Run(), FtpRunResult::LocalOpenFailed);
  EXPECT_EQ(session.log.mid(3), (QStringList{"store Pressure.png.part", "rename Pressure.png.part Pressure.png",
                                             "store Temperature.png.part", "delete Temperature.png.part", "close"}));
  EXPECT_EQ(statuses.back(), "Can not open local file");
}

TEST_F(FtpRun, DutchStatusTexts) {
  language::SetCurrentLanguage("Nederlands");
  for (int slot = 0; slot < 4; ++slot) Check(slot, 1);
  EXPECT_EQ(Run(), FtpRunResult::Finished);
  EXPECT_EQ(statuses, (QStringList{"Internet verbinding OK", "Uploaden bestand Pressure.png",
                                   "Uploaden bestand Temperature.png", "Uploaden bestand Barometer.png",
                                   "Uploaden bestand Thermometer.png", "Internet verbinding gesloten"}));
  session = ScriptedSession{};
  session.loginResult = FtpSession::LoginResult::Refused;
  statuses.clear();
  Run();
  EXPECT_EQ(statuses, QStringList{"Geen FTP toegang"});
}

TEST_F(FtpRun, ServerThatRefusesToRenameGetsThePicturesUnderTheirOwnNames) {
  for (int slot = 0; slot < 3; ++slot) Check(slot, 100);
  session.renameOk = false;
  EXPECT_EQ(Run(), FtpRunResult::Finished);
  EXPECT_EQ(FileSteps(session.log),
            (QStringList{"store Pressure.png.part", "rename Pressure.png.part Pressure.png", "delete Pressure.png.part",
                         "store Pressure.png", "store Temperature.png", "store Barometer.png"}))
      << "one refusal is enough for the rest of the run";
  EXPECT_EQ(statuses.back(), "Closed Internet connection");
}

// The exported site's files after the pictures, the same way (".part", then
// renamed), each folder of their names made once; with no picture checked
// they still go.
TEST_F(FtpRun, ExtraFilesFollowThePicturesIntoTheirFolders) {
  auto extra = [this](const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath("site/" + name);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return FtpSlot{false, name, path};
  };
  settings.extraFiles = {extra("index.html", "<html>"), extra("data/day.json", "{}"), extra("data/week.json", "[]"),
                         FtpSlot{false, "data/gone.json", dir.filePath("site/data/gone.json")}};
  for (bool picture : {true, false}) {
    SCOPED_TRACE(picture ? "after a picture" : "no picture checked");
    session = ScriptedSession{};
    settings.pictures[0].checked = picture;
    WriteLocal(0, 3);
    EXPECT_EQ(Run(), FtpRunResult::Finished);
    QStringList expected{"store index.html.part",
                         "rename index.html.part index.html",
                         "mkd data",
                         "store data/day.json.part",
                         "rename data/day.json.part data/day.json",
                         "store data/week.json.part",
                         "rename data/week.json.part data/week.json",
                         "close"};
    if (picture) expected = QStringList{"store Pressure.png.part", "rename Pressure.png.part Pressure.png"} + expected;
    EXPECT_EQ(session.log.mid(3), expected) << "a file gone meanwhile is left out";
    EXPECT_TRUE(session.received.endsWith("<html>{}[]"));
  }
}

}  // namespace
}  // namespace kestrova::publish
