// The exported folder: the same page and documents the server gives, only
// the files that changed written, the list for the FTP upload, and what a
// folder that cannot be written gives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <future>
#include <thread>

#include "tests/support/sim_process.h"
#include "tests/web/fake_history.h"
#include "web/answers.h"
#include "web/page_files.h"
#include "web/site_export.h"
#include "web/station_feed.h"

using namespace kestrova::web;
using kestrova::measurement::Measurement;
using kestrova::testing::FakeHistory;
using kestrova::testing::TempDir;

namespace {

QDateTime Local(int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi)); }

QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

ino_t Inode(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

const QStringList kEveryFile{"data/current.json", "data/day.json",  "data/month.json", "data/texts.json",
                             "data/week.json",    "data/year.json", "dygraph.min.css", "dygraph.min.js",
                             "icon.svg",          "index.html",     "page.css",        "page.js"};

class SiteExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    feed_ = std::make_shared<StationFeed>();
    feed_->SetHistory(FakeHistory::Weather(Local(2023, 4, 1, 0, 0), Local(2024, 5, 1, 12, 0), 3600));
    feed_->AddMeasurement(Measurement{Local(2024, 5, 1, 12, 0), 1012.5, 18.25});
    folder_ = QString::fromStdString(dir_.Path()) + "/site";
  }

  // The background export after a measurement: waits until it listed files.
  QStringList WaitForChanges(SiteExport& exporter) {
    QStringList changed;
    for (int i = 0; i < 250 && changed.isEmpty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      changed = exporter.TakeChangedFiles();
    }
    return changed;
  }

  TempDir dir_;
  QString folder_;
  std::shared_ptr<StationFeed> feed_;
};

TEST_F(SiteExportTest, WritesThePageAndItsDocumentsAsTheServerGivesThem) {
  SiteExport exporter(feed_, [] { return Local(2024, 5, 1, 12, 0); });
  exporter.SetFolder(folder_);
  EXPECT_EQ(WaitForChanges(exporter), kEveryFile);
  EXPECT_EQ(exporter.Status().state, ExportState::Written);

  const std::shared_ptr<const StationState> state = feed_->State();
  for (const std::string& name : DataDocumentNames()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Read(folder_ + "/" + QString::fromStdString(name)),
              QByteArray::fromStdString(DataDocument(name, *state, state->snapshot.latest->time)->body));
  }
  for (const PageFile& file : PageFiles())
    EXPECT_EQ(Read(folder_ + "/" + QString::fromStdString(file.name)), file.bytes);
}

TEST_F(SiteExportTest, OnlyWhatChangedIsWrittenAndListed) {
  SiteExport exporter(feed_);
  exporter.SetFolder(folder_);
  ASSERT_EQ(WaitForChanges(exporter).size(), kEveryFile.size());
  const ino_t library = Inode(folder_ + "/dygraph.min.js");
  const ino_t week = Inode(folder_ + "/data/week.json");

  // Nothing new: nothing written.
  EXPECT_TRUE(exporter.ExportNow().isEmpty());
  EXPECT_TRUE(exporter.TakeChangedFiles().isEmpty());

  // A measurement the same day: the values and the day's list change; the
  // history views (from the archive, which the fake does not feed) do not.
  feed_->AddMeasurement(Measurement{Local(2024, 5, 1, 12, 5), 1012.75, 18.5});
  EXPECT_EQ(WaitForChanges(exporter), (QStringList{"data/current.json", "data/day.json"}));
  EXPECT_EQ(Inode(folder_ + "/dygraph.min.js"), library);
  EXPECT_EQ(Inode(folder_ + "/data/week.json"), week);
  EXPECT_NE(Read(folder_ + "/data/current.json").indexOf("1012.75"), -1);

  // A counter the page does not show writes nothing.
  feed_->CountUpload("ftp", true);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(exporter.TakeChangedFiles().isEmpty());

  // An upload that failed gives its files back.
  exporter.ReturnChangedFiles({"data/day.json", "index.html"});
  EXPECT_EQ(exporter.TakeChangedFiles(), (QStringList{"data/day.json", "index.html"}));
}

TEST_F(SiteExportTest, AFolderLeftFromBeforeIsNotRewrittenButListedOnce) {
  {
    SiteExport first(feed_);
    first.SetFolder(folder_);
    ASSERT_FALSE(WaitForChanges(first).isEmpty());
  }
  const ino_t page = Inode(folder_ + "/index.html");
  SiteExport again(feed_);
  again.SetFolder(folder_);
  // The web host may have missed the last run: the whole set goes again.
  EXPECT_EQ(WaitForChanges(again), kEveryFile);
  EXPECT_EQ(Inode(folder_ + "/index.html"), page);
}

TEST_F(SiteExportTest, WithoutHistoryTheHistoryViewsAreLeftOut) {
  feed_->SetHistory(nullptr);
  SiteExport exporter(feed_);
  exporter.SetFolder(folder_);
  const QStringList changed = WaitForChanges(exporter);
  EXPECT_TRUE(changed.contains("data/day.json"));
  EXPECT_FALSE(changed.contains("data/week.json"));
  EXPECT_FALSE(QFileInfo::exists(folder_ + "/data/year.json"));
}

// What is not a file of ours in the folder is never read: a link to
// /dev/zero (read whole, it would exhaust memory), a FIFO nobody writes to
// (opened, it would hold the export, and the station's end, for good), a
// link out of the folder. A link is replaced by the file; a FIFO is left as
// it is and the status names it.
TEST_F(SiteExportTest, WhatIsNotAFileInTheFolderIsNeitherReadNorReplaced) {
  QDir().mkpath(folder_ + "/data");
  const QString outside = QString::fromStdString(dir_.Path()) + "/outside.html";
  QFile outsideFile(outside);
  ASSERT_TRUE(outsideFile.open(QIODevice::WriteOnly));
  outsideFile.write("not the page");
  outsideFile.close();
  ASSERT_TRUE(QFile::link("/dev/zero", folder_ + "/data/current.json"));
  ASSERT_TRUE(QFile::link(outside, folder_ + "/index.html"));
  const QByteArray fifo = QFile::encodeName(folder_ + "/data/day.json");
  ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);

  SiteExport exporter(feed_, [] { return Local(2024, 5, 1, 12, 0); });
  exporter.SetFolder(folder_);
  auto exported = std::async(std::launch::async, [&] { return exporter.ExportNow(); });
  if (exported.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Let the export go, so that the test ends.
    const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
    ADD_FAILURE() << "the export hangs on the FIFO";
    exported.wait();
    if (writer >= 0) ::close(writer);
    return;
  }
  const ExportStatus status = exporter.Status();
  EXPECT_EQ(status.state, ExportState::Failed);
  EXPECT_EQ(status.file, folder_ + "/data/day.json");
  EXPECT_TRUE(status.detail.contains("FIFO")) << status.detail.toStdString();
  struct stat st {};
  ASSERT_EQ(::lstat(fifo.constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(Read(folder_ + "/data/current.json"), QByteArray::fromStdString(feed_->State()->currentJson));
  EXPECT_FALSE(QFileInfo(folder_ + "/index.html").isSymLink());
  EXPECT_EQ(Read(outside), "not the page");
}

TEST_F(SiteExportTest, AFolderThatCannotBeWrittenSaysWhich) {
  // Root may write anywhere: a file where a folder should be stops it.
  QDir().mkpath(folder_ + "/data/current.json");
  SiteExport exporter(feed_);
  exporter.SetFolder(folder_);
  exporter.ExportNow();
  const ExportStatus status = exporter.Status();
  EXPECT_EQ(status.state, ExportState::Failed);
  EXPECT_EQ(status.file, folder_ + "/data/current.json");
  EXPECT_FALSE(status.detail.isEmpty());
  // The other files are written all the same.
  EXPECT_TRUE(QFileInfo::exists(folder_ + "/data/day.json"));

  QFile blocker(QString::fromStdString(dir_.Path()) + "/plain-file");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  exporter.SetFolder(blocker.fileName() + "/site");
  exporter.ExportNow();
  EXPECT_EQ(exporter.Status().state, ExportState::Failed);
}

}  // namespace
