// The archive's windows as the program makes them (the main window and the
// core on a scripted sensor, a private home): the menu items in both
// languages, History of the measurements just taken, an import from a chosen
// folder with its summary, an export of a day to a chosen file, [Archive]
// through its window (the password scrambled in the file, no section for a
// user who changes nothing), and an archive in trouble named in the title.
#include "archive/window/archive_window.h"
#include "tests/station_window/station_fixture.h"
#include "tests/support/find_control.h"

namespace kestrova::testing {
namespace {

class ArchiveWindows : public StationWindowTest {
 protected:
  // `archived`: wait until the archive has them.
  void StartMeasuring(int measurements, bool archived = true) {
    WriteSettings(QuickSettings());
    AddSensor();
    Start();
    for (int i = 0; i < measurements; ++i) TickAt(At(6, 9, 5, 5 * i));
    if (archived) ASSERT_TRUE(QTest::qWaitFor([this] { return Core().Archive().Writer()->Pending() == 0; }, 20000));
  }
  // Runs `inside` while the window opened by the menu item `item` is up,
  // then the item's modal window is closed by `inside`.
  void WithWindowOf(const char* item, const std::function<void()>& inside) {
    bool ran = false;
    QTimer::singleShot(0, [&] {
      inside();
      ran = true;
    });
    FindControl<QAction>(Form1(), item)->trigger();
    EXPECT_TRUE(ran) << item;
  }
  QString SettingsText() {
    QString failed;
    EXPECT_TRUE(Core().SaveSettings(&failed)) << failed.toStdString();
    return QString::fromUtf8(ReadAll(SettingsFile()));
  }
};

TEST_F(ArchiveWindows, HistoryImportExportAndSettingsFromTheMenus) {
  StartMeasuring(3);
  const QString name = Core().ArchiveRecord().Identity();
  ASSERT_FALSE(name.isEmpty());

  struct Item {
    const char* name;
    const char* english;
    const char* dutch;
  };
  for (const Item& item : {Item{"History1", "History...", "Geschiedenis..."},
                           Item{"ImportArchive1", "Import into archive...", "Importeren in archief..."},
                           Item{"ExportArchive1", "Export from archive...", "Exporteren uit archief..."},
                           Item{"Archive1", "Archive...", "Archief..."}}) {
    QAction* action = FindControl<QAction>(Form1(), item.name);
    ASSERT_NE(action, nullptr);
    Form1().Nederlands1Click();
    EXPECT_EQ(action->text(), item.dutch);
    Form1().Engels1Click();
    EXPECT_EQ(action->text(), item.english);
  }

  {
    SCOPED_TRACE("History");
    FindControl<QAction>(Form1(), "History1")->trigger();
    auto& history = windows_->historyWindow;
    EXPECT_TRUE(history.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !history.Loading(); }, 20000));
    EXPECT_EQ(history.Span().first, QDate(2013, 3, 6)) << "opens on the station's today";
    EXPECT_EQ(FindControl<QLabel>(history, "StatusPanel")->text(), "3 measurements of station " + name);
    EXPECT_EQ(FindControl<station::history::HistoryGraphView>(history, "PressureGraph")->Series().rawValues.size(), 3u);
    history.close();
  }

  {
    SCOPED_TRACE("Import");
    const QString folder = Home() + "/old";
    QDir().mkpath(folder);
    QFile file(folder + "/1-5-2012.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1\t1-5-2012  9.05.00\t1013.3\t21.50\r\n2\t1-5-2012  9.05.05\t1013.4\t21.50\r\nbroken line\r\n");
    file.close();
    auto& import = windows_->importWindow;
    dialogs_.SetNextPaths({folder});
    WithWindowOf("ImportArchive1", [&] {
      EXPECT_EQ(FindControl<QLabel>(import, "StationPanel")->text(), "Into the archive of station " + name);
      FindControl<QPushButton>(import, "Button2")->click();
      EXPECT_TRUE(QTest::qWaitFor([&] { return !import.Running(); }, 20000));
      import.reject();
    });
    EXPECT_TRUE(dialogs_.LastCall().openRequest.chooseFolder);
    EXPECT_EQ(import.Summary().rowsAdded, 2);
    EXPECT_EQ(import.Summary().linesSkipped, 1);
    EXPECT_EQ(FindControl<QLabel>(import, "SummaryPanel")->text(),
              "Files read: 1, could not be read: 0. Rows added: 2, already in the archive: 0. Lines skipped: 1.");
    EXPECT_TRUE(FindControl<QPlainTextEdit>(import, "ProblemsList")->toPlainText().contains("1-5-2012.txt, line 3: "))
        << FindControl<QPlainTextEdit>(import, "ProblemsList")->toPlainText().toStdString();
    EXPECT_EQ(FindControl<QProgressBar>(import, "ProgressBar1")->value(),
              FindControl<QProgressBar>(import, "ProgressBar1")->maximum());
  }

  {
    SCOPED_TRACE("Export");
    auto& exporter = windows_->exportWindow;
    const QString path = Home() + "/day.csv";
    dialogs_.SetNextFileName(path);
    bool written = false;
    QObject::connect(&exporter, &archive::ExportWindow::exported, [&](bool ok) { written = ok; });
    WithWindowOf("ExportArchive1", [&] {
      exporter.SetRange(QDate(2013, 3, 6), QDate(2013, 3, 6));
      FindControl<QPushButton>(exporter, "Button1")->click();
      EXPECT_TRUE(QTest::qWaitFor([&] { return !exporter.Writing(); }, 20000));
      exporter.reject();
    });
    EXPECT_TRUE(written) << FindControl<QLabel>(exporter, "StatusPanel")->text().toStdString();
    const QList<QByteArray> lines = ReadAll(path).split('\n');
    ASSERT_EQ(lines.size(), 5) << "a header, three rows and the last line end";
    EXPECT_TRUE(lines[1].startsWith("2013-03-06T09:05:00.000+01:00,")) << lines[1].toStdString();
  }

  {
    SCOPED_TRACE("Settings");
    auto& settingsWindow = windows_->archiveWindow;
    WithWindowOf("Archive1", [&] {
      EXPECT_EQ(FindControl<QLabel>(settingsWindow, "IdentityPanel")->text(), name);
      EXPECT_EQ(FindControl<QLineEdit>(settingsWindow, "EditPassword")->echoMode(), QLineEdit::Password);
      FindControl<QLineEdit>(settingsWindow, "EditStation")->setText("Garden");
      FindControl<QLineEdit>(settingsWindow, "EditPassword")->setText("geheim");
      settingsWindow.close();
    });
    EXPECT_EQ(Core().ArchiveRecord().Identity(), "Garden") << "the archive is opened again under the new name";
    const QString ini = SettingsText();
    EXPECT_TRUE(ini.contains("[Archive]\r\n")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("StationName=Garden\r\n"));
    EXPECT_FALSE(ini.contains("geheim")) << "the password is scrambled";
  }
}

// A user who opens the archive's window and changes nothing gets no section;
// an archive that cannot be made is named in the title, in the language of
// the windows, and in the archive's window.
TEST_F(ArchiveWindows, TroubleShowsInTheTitleAndNothingIsWrittenForNothingChanged) {
  PutFileAt(Home() + "/.local/share");  // no archive folder can be made
  StartMeasuring(1, false);
  ASSERT_TRUE(QTest::qWaitFor([this] { return Form1().windowTitle() != "Quendal"; }, 20000));
  EXPECT_TRUE(Form1().windowTitle().startsWith("Quendal - The archive cannot be opened"))
      << Form1().windowTitle().toStdString();
  Form1().Nederlands1Click();
  EXPECT_TRUE(Form1().windowTitle().startsWith("Quendal - Het archief kan niet worden geopend"))
      << Form1().windowTitle().toStdString();
  Form1().Engels1Click();
  WithWindowOf("Archive1", [&] {
    EXPECT_TRUE(
        FindControl<QLabel>(windows_->archiveWindow, "StatusPanel")->text().startsWith("The archive cannot be opened"));
    windows_->archiveWindow.close();
  });
  EXPECT_FALSE(SettingsText().contains("[Archive]"));
  EXPECT_EQ(Core().Record().Count(), 1) << "measuring went on";
}

}  // namespace
}  // namespace kestrova::testing
