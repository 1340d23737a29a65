// Every kind of file the station writes, saved again onto a full file system:
// the save fails, the old file stays byte for byte, no temporary file is left.
// The file system is a 256 KiB tmpfs mounted by the test, which needs root (as
// in CI); without it the test is skipped (the writer's own tests cover a full
// disk through replaced file calls).
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "settings/ini_file.h"
#include "station/core/day_files.h"
#include "station/core/graph_model.h"
#include "station/list/list_files.h"
#include "station/pictures/gauge_painter.h"
#include "station/pictures/instrument_picture.h"

namespace {

namespace ks = kestrova::station;
namespace kp = kestrova::station::pictures;

class FullDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    if (::mount("tmpfs", Mount().constData(), "tmpfs", 0, "size=256k,mode=0700") != 0) {
      GTEST_SKIP() << "cannot mount a small tmpfs (needs root): " << std::strerror(errno);
    }
    mounted = true;
  }
  void TearDown() override {
    if (mounted) ::umount2(Mount().constData(), MNT_DETACH);
  }
  QByteArray Mount() const { return QFile::encodeName(dir.path()); }
  QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

  // Takes every free block.
  void FillUp() {
    QFile filler(Path("filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
    QFile probe(Path("probe"));
    ASSERT_TRUE(probe.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    EXPECT_NE(probe.write("x", 1), 1) << "the file system still has room";
    probe.remove();
  }

  QByteArray Content(const QString& path) const {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir dir;
  bool mounted = false;
};

const ks::ListRows kRows = {
    {QStringLiteral("6-3-2013"), QStringLiteral("0.16.15"), QStringLiteral("1013.2"), QStringLiteral("21.5")},
    {QStringLiteral("6-3-2013"), QStringLiteral("0.16.20"), QStringLiteral("1013.3"), QStringLiteral("21.5")},
};

TEST_F(FullDiskTest, EveryFileKindKeepsTheOldFile) {
  ks::DayRecord record;
  ks::GraphModel graph(record, ks::Quantity::Pressure);
  graph.ApplyAxisRange(1000, 1030);
  const QDateTime midnight(QDate(2013, 3, 6), QTime(0, 0));
  for (int i = 0; i < 50; ++i) record.Add({midnight.addSecs(5 * i), 1013 + i * 0.1, 20.0});

  struct Kind {
    const char* file;
    std::function<bool(const QString&)> save;
  };
  const Kind kinds[] = {
      {"6-3-2013.txt", [](const QString& p) { return ks::SaveListToFile(kRows, p, ks::kListFormatText); }},
      {"6-3-2013.csv", [](const QString& p) { return ks::SaveListToFile(kRows, p, ks::kListFormatCsv); }},
      {"6-3-2013.xls", [](const QString& p) { return ks::SaveListToFile(kRows, p, ks::kListFormatXls); }},
      {"P_6-3-2013.png", [&](const QString& p) { return kp::WritePngAtomically(ks::GraphPicture(graph), p); }},
      {"Barometer.png",
       [&](const QString& p) {
         return kp::WritePngAtomically(kp::GaugeImage(QSize(276, 275), kp::PressureGaugeFace()), p);
       }},
      {"Kestrova.ini",
       [](const QString& p) {
         kestrova::settings::IniFile ini(p);
         ini.Load();
         ini.WriteString(u"Graphs", u"PressureGraphColor", QStringLiteral("0x1FF0000"));
         return ini.Save();
       }},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.file);
    const QString path = Path(kind.file);
    ASSERT_TRUE(kind.save(path));
    const QByteArray old = Content(path);
    ASSERT_FALSE(old.isEmpty());
    ASSERT_LT(old.size(), 100000) << "the old and the new file must both fit";

    FillUp();
    EXPECT_FALSE(kind.save(path));
    EXPECT_EQ(Content(path), old);
    QStringList entries = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    entries.removeOne(QStringLiteral("filler"));
    EXPECT_EQ(entries.join(u' ').toStdString(), kind.file);

    QFile::remove(Path("filler"));
    EXPECT_TRUE(kind.save(path));
    QFile::remove(path);
  }
}

}  // namespace
