// The File menu's save commands through the dialogs recorder, and what
// closing the main window writes.
#include "station/list/list_files.h"
#include "tests/station_window/station_fixture.h"

namespace kestrova::testing {
namespace {

using platform::MessageIcon;
using platform::RecordingDialogs;

const QString kEnglish = language::kEnglishName.toString();
const QString kDutch = language::kDutchName.toString();

class Saving : public StationWindowTest {
 protected:
  // Started with two measurements in the list and the graphs.
  void StartMeasuring(const QByteArray& general = {}) {
    WriteSettings(QuickSettings(general));
    AddSensor();
    Start();
    TickAt(At(6, 9, 5, 0));
    SetTruth(1008.4, -3.5);
    TickAt(At(6, 9, 5, 5));
    ASSERT_EQ(DataRows(), 2);
  }

  QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
  }
};

TEST_F(Saving, SaveGraphsNamesThePicturesAfterToday) {
  StartMeasuring();
  now_ = At(7, 10, 0, 0);  // the graphs still hold the 6th: no tick at midnight
  FindControl<QAction>(Form1(), "SaveGraph1")->trigger();
  ExpectGraphPicture(Core().DataFolder() + "P_7-3-2013.png");
  ExpectGraphPicture(Core().DataFolder() + "T_7-3-2013.png");
  EXPECT_EQ(Entries(Core().DataFolder()), (QStringList{"P_7-3-2013.png", "T_7-3-2013.png"}));
  EXPECT_TRUE(dialogs_.Calls().isEmpty());
}

TEST_F(Saving, SaveListNamesTheFileAfterToday) {
  StartMeasuring();
  now_ = At(7, 10, 0, 0);  // no tick at midnight: the day still says the 6th
  ASSERT_EQ(measurement::MakeDayText(Core().Day()), "6-3-2013");
  const station::ListRows rows = Core().List().Rows();
  FindControl<QAction>(Form1(), "SaveList1")->trigger();
  EXPECT_EQ(Entries(Core().DataFolder()), QStringList{"7-3-2013.txt"});
  EXPECT_EQ(ReadAll(Core().DataFolder() + "7-3-2013.txt"), station::ListTextBytes(rows));
  EXPECT_TRUE(dialogs_.Calls().isEmpty());
}

TEST_F(Saving, SaveGraphAsAsksForANameAndRemembersItsFolder) {
  StartMeasuring();
  const struct Case {
    const char* name;
    const char* item;   // the menu item's object name
    const char* chart;  // the chart's object name
    QString language;
    const char* title;
    const char* filter;
  } cases[] = {
      {"pressure", "SavePressureGraphas1", "Chart1", kEnglish, "Save pressure graph", "PNG files (*.png)|*.png"},
      {"temperature", "SaveTemperatureGraphas1", "Chart2", kEnglish, "Save temperature graph",
       "PNG files (*.png)|*.png"},
      {"pressure, Dutch", "SavePressureGraphas1", "Chart1", kDutch, "Druk grafiek opslaan",
       "PNG bestanden (*.png)|*.png"},
      {"temperature, Dutch", "SaveTemperatureGraphas1", "Chart2", kDutch, "Temperatuur grafiek opslaan",
       "PNG bestanden (*.png)|*.png"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    language::SetCurrentLanguage(c.language);
    const QString before = windows_->settings.Values().pngSaveDir;
    const QString folder = Home() + QString("/pictures%1/").arg(n++);
    QDir().mkpath(folder);
    dialogs_.Clear();
    dialogs_.SetNextFileName(folder + "graph.png");
    FindControl<QAction>(Form1(), c.item)->trigger();

    ASSERT_EQ(dialogs_.Calls().size(), 1);
    const RecordingDialogs::Call call = dialogs_.LastCall();
    EXPECT_EQ(call.kind, RecordingDialogs::Kind::SaveFile);
    EXPECT_EQ(call.owner, &Form1());
    EXPECT_EQ(call.saveRequest.title, QString::fromUtf8(c.title));
    EXPECT_EQ(call.saveRequest.filter, c.filter);
    EXPECT_EQ(call.saveRequest.defaultExtension, "png");
    EXPECT_TRUE(call.saveRequest.confirmOverwrite);
    EXPECT_EQ(call.saveRequest.folder, before) << "starts in the folder of the last picture";
    EXPECT_EQ(windows_->settings.Values().pngSaveDir, folder);
    const QImage saved(folder + "graph.png", "PNG");
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), FindControl<station::charts::StationChart>(Form1(), c.chart)
                                                               ->RenderImage()
                                                               .convertToFormat(QImage::Format_RGB32))
        << "the picture of the chosen graph";
  }

  // Cancelled: nothing written, the folder stays.
  const QString kept = windows_->settings.Values().pngSaveDir;
  const QStringList home = Entries(Home());
  for (QAction* item : {FindControl<QAction>(Form1(), "SavePressureGraphas1"),
                        FindControl<QAction>(Form1(), "SaveTemperatureGraphas1")}) {
    dialogs_.Clear();
    item->trigger();
    EXPECT_EQ(dialogs_.Calls().size(), 1);
    EXPECT_EQ(windows_->settings.Values().pngSaveDir, kept);
    EXPECT_EQ(Entries(kept), QStringList{"graph.png"});
    EXPECT_EQ(Entries(Home()), home);
  }
}

TEST_F(Saving, SaveListAsWritesTheChosenFormatUnderExactlyTheChosenName) {
  StartMeasuring();
  const station::ListRows rows = Core().List().Rows();
  const struct Case {
    int format;
    QString language;
    const char* filter;
    const char* extension;
    QByteArray content;  // empty: no file
  } cases[] = {
      {0, kEnglish, "Text files (*.txt)|*.txt", "txt", station::ListTextBytes(rows)},
      {1, kEnglish, "Comma separated text (*.csv)|*.csv", "csv", station::ListCsvBytes(rows)},
      {2, kEnglish, "Excel files (*.xls)|*.xls", "xls", station::ListXlsBytes(rows)},
      {0, kDutch, "Tekst bestanden (*.txt)|*.txt", "txt", station::ListTextBytes(rows)},
      {1, kDutch, "Komma gescheiden tekst (*.csv)|*.csv", "csv", station::ListCsvBytes(rows)},
      {2, kDutch, "Excel bestanden (*.xls)|*.xls", "xls", station::ListXlsBytes(rows)},
      {-1, kEnglish, "", "", {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language.toStdString() + " format " + std::to_string(c.format));
    language::SetCurrentLanguage(c.language);
    FindControl<platform::widgets::RadioGroup>(Form4(), "RadioGroup2")->setItemIndex(c.format);
    const QString before = windows_->settings.Values().listSaveDir;
    const QString folder = Home() + QString("/lists%1/").arg(n++);
    QDir().mkpath(folder);
    dialogs_.Clear();
    dialogs_.SetNextFileName(folder + "day.dat");
    FindControl<QAction>(Form1(), "SaveListas1")->trigger();

    ASSERT_EQ(dialogs_.Calls().size(), 1);
    const RecordingDialogs::Call call = dialogs_.LastCall();
    EXPECT_EQ(call.owner, &Form1());
    EXPECT_EQ(call.saveRequest.title, c.language == kDutch ? "Lijst opslaan" : "Save List");
    EXPECT_EQ(call.saveRequest.filter, c.filter);
    EXPECT_EQ(call.saveRequest.defaultExtension, c.extension);
    EXPECT_EQ(call.saveRequest.folder, before);
    EXPECT_EQ(windows_->settings.Values().listSaveDir, folder);
    if (c.content.isEmpty()) {
      EXPECT_TRUE(Entries(folder).isEmpty());
    } else {
      EXPECT_EQ(Entries(folder), QStringList{"day.dat"});
      EXPECT_EQ(ReadAll(folder + "day.dat"), c.content);
    }
  }

  // Cancelled: nothing changes.
  FindControl<platform::widgets::RadioGroup>(Form4(), "RadioGroup2")->setItemIndex(0);
  const QString kept = windows_->settings.Values().listSaveDir;
  const QStringList home = Entries(Home());
  dialogs_.Clear();
  FindControl<QAction>(Form1(), "SaveListas1")->trigger();
  EXPECT_EQ(dialogs_.Calls().size(), 1);
  EXPECT_EQ(windows_->settings.Values().listSaveDir, kept);
  EXPECT_EQ(Entries(Home()), home);
}

// A data folder that is a file, and chosen names in folders that do not
// exist: the graph commands report the failure, the list commands do not.
TEST_F(Saving, MenuSavesThatCannotWrite) {
  PutFileAt(Home() + "/Documents/Kestrova");
  StartMeasuring();
  const QString missing = Home() + "/missing/";
  const struct Case {
    const char* name;
    const char* item;  // the menu item's object name
    QString language;
    QString chosen;  // the dialog's answer, empty for none
    QString failed;  // the path in the message, empty for no message
    const char* message;
    const char* caption;
  } cases[] = {
      {"Save Graphs", "SaveGraph1", kEnglish, {}, DocumentsFolder() + "P_6-3-2013.png", "Could not write %1", "Error"},
      {"Save Graphs, Dutch",
       "SaveGraph1",
       kDutch,
       {},
       DocumentsFolder() + "P_6-3-2013.png",
       "Niet mogelijk te schrijven naar %1",
       "Fout"},
      {"Save Pressure Graph as...", "SavePressureGraphas1", kEnglish, missing + "p.png", missing + "p.png",
       "Could not write %1", "Error"},
      {"Save Temperature Graph as...", "SaveTemperatureGraphas1", kEnglish, DocumentsFolder() + "t.png",
       DocumentsFolder() + "t.png", "Could not write %1", "Error"},
      {"Save List", "SaveList1", kEnglish, {}, {}, nullptr, nullptr},
      {"Save List as...", "SaveListas1", kEnglish, missing + "l.txt", {}, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    language::SetCurrentLanguage(c.language);
    dialogs_.Clear();
    if (!c.chosen.isEmpty()) dialogs_.SetNextFileName(c.chosen);
    FindControl<QAction>(Form1(), c.item)->trigger();

    QList<RecordingDialogs::Call> messages;
    for (const auto& call : dialogs_.Calls()) {
      if (call.kind == RecordingDialogs::Kind::MessageBox) messages.append(call);
    }
    if (c.failed.isEmpty()) {
      EXPECT_TRUE(messages.isEmpty()) << messages.value(0).text.toStdString();
    } else {
      ASSERT_EQ(messages.size(), 1);
      EXPECT_EQ(messages[0].text, QString::fromUtf8(c.message).arg(c.failed));
      EXPECT_EQ(messages[0].caption, c.caption);
      EXPECT_EQ(messages[0].icon, MessageIcon::Error);
      EXPECT_EQ(messages[0].owner, &Form1());
    }
    EXPECT_FALSE(QDir(missing).exists());
    EXPECT_TRUE(QFileInfo(Home() + "/Documents/Kestrova").isFile());
  }
}

// A recorder that closes the main window while the first message box is up,
// as a SIGTERM handled in the box's event loop does.
class ClosingDialogs : public RecordingDialogs {
 public:
  std::function<void()> during;
  platform::MessageAnswer MessageBox(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon,
                                     platform::MessageButtons buttons) override {
    if (during) std::exchange(during, nullptr)();
    return RecordingDialogs::MessageBox(owner, text, caption, icon, buttons);
  }
};

TEST_F(Saving, ClosedDuringTheNoSensorWarningSavesUnderTheDaysName) {
  WriteSettings(QuickSettings());
  ClosingDialogs dialogs;
  bool closed = false;
  dialogs.during = [&] { closed = Form1().close(); };
  Start(&dialogs);
  EXPECT_TRUE(closed);
  ASSERT_EQ(dialogs.Calls().size(), 1);
  EXPECT_EQ(dialogs.LastCall().text, "Pressure sensor not found!");
  EXPECT_EQ(Entries(DocumentsFolder()), (QStringList{"6-3-2013.txt", "P_6-3-2013.png", "T_6-3-2013.png"}));
  EXPECT_TRUE(ReadAll(SettingsFile()).contains("MeasurementInterval=0\r\n"));
}

struct CloseCase {
  const char* name;
  int format;
  const char* extension;  // nullptr: no list file
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class Closing : public Saving, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(Closing, WritesTheDaysPicturesListAndPrivateSettings) {
  const CloseCase& c = GetParam();
  StartMeasuring("SaveFormat=" + QByteArray::number(c.format) + "\r\n");
  const station::ListRows rows = Core().List().Rows();
  const QString folder = Core().DataFolder();
  EXPECT_EQ(folder, DocumentsFolder());

  EXPECT_TRUE(Form1().close());
  EXPECT_FALSE(Form1().isVisible());
  EXPECT_FALSE(ticks_.Armed());
  EXPECT_FALSE(Core().SensorOpen());
  EXPECT_TRUE(dialogs_.Calls().isEmpty()) << dialogs_.LastCall().text.toStdString();

  ExpectGraphPicture(folder + "P_6-3-2013.png");
  ExpectGraphPicture(folder + "T_6-3-2013.png");
  QStringList expected{"P_6-3-2013.png", "T_6-3-2013.png"};
  if (c.extension != nullptr) {
    const QString list = QString("6-3-2013") + c.extension;
    expected.prepend(list);
    const QByteArray bytes = ReadAll(folder + list);
    switch (c.format) {
      case 0: EXPECT_EQ(bytes, station::ListTextBytes(rows)); break;
      case 1: EXPECT_EQ(bytes, station::ListCsvBytes(rows)); break;
      case 2: EXPECT_EQ(bytes, station::ListXlsBytes(rows)); break;
    }
  }
  EXPECT_EQ(Entries(folder), expected);

  ASSERT_TRUE(QFileInfo::exists(SettingsFile()));
  EXPECT_EQ(FileMode(SettingsFile()), 0600);
  const QByteArray ini = ReadAll(SettingsFile());
  EXPECT_TRUE(ini.contains("SaveFormat=" + QByteArray::number(c.format) + "\r\n")) << ini.toStdString();
  EXPECT_TRUE(ini.contains("MeasurementInterval=0\r\n"));
  EXPECT_TRUE(ini.contains("[Wunderground]"));
}

const CloseCase kCloseCases[] = {
    {"Text", 0, ".txt"},
    {"Csv", 1, ".csv"},
    {"Spreadsheet", 2, ".xls"},
    {"NoFormatChosen", -1, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Station, Closing, ::testing::ValuesIn(kCloseCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct BlockedSettingsCase {
  const char* name;
  bool folderIsAFile;  // else a folder stands where the file should be
  const char* language;
  const char* caption;
};

void PrintTo(const BlockedSettingsCase& c, std::ostream* os) { *os << c.name; }

class BlockedSettings : public Saving, public ::testing::WithParamInterface<BlockedSettingsCase> {};

TEST_P(BlockedSettings, AbandonTheCloseWithAMessage) {
  const BlockedSettingsCase& c = GetParam();
  if (c.folderIsAFile) {
    PutFileAt(Home() + "/.config/Kestrova");
  } else {
    ASSERT_TRUE(QDir().mkpath(SettingsFile()));
  }
  AddSensor();
  Start();
  language::SetCurrentLanguage(c.language);
  FindControl<platform::widgets::RadioGroup>(Form4(), "RadioGroup2")->setItemIndex(0);
  TickAt(At(6, 9, 5, 0));
  TickAt(At(6, 9, 5, 10));

  EXPECT_FALSE(Form1().close());
  EXPECT_TRUE(Form1().isVisible());
  ASSERT_EQ(dialogs_.Calls().size(), 1);
  const RecordingDialogs::Call call = dialogs_.LastCall();
  EXPECT_EQ(call.kind, RecordingDialogs::Kind::MessageBox);
  EXPECT_EQ(call.text, "Niet mogelijk te schrijven naar " + SettingsFile());
  EXPECT_EQ(call.caption, c.caption);
  EXPECT_EQ(call.icon, MessageIcon::Error);
  EXPECT_EQ(call.owner, &Form1());
  // The day's files came first and are there.
  EXPECT_TRUE(QFileInfo::exists(DocumentsFolder() + "6-3-2013.txt"));
  EXPECT_TRUE(QFileInfo::exists(DocumentsFolder() + "P_6-3-2013.png"));

  // With the way cleared, the next close goes through.
  if (c.folderIsAFile) {
    ASSERT_TRUE(QFile::remove(Home() + "/.config/Kestrova"));
    ASSERT_TRUE(QDir().mkpath(ConfigFolder()));
  } else {
    ASSERT_TRUE(QDir(SettingsFile()).removeRecursively());
  }
  EXPECT_TRUE(Form1().close());
  EXPECT_EQ(dialogs_.Calls().size(), 1);
  EXPECT_EQ(FileMode(SettingsFile()), 0600);
}

const BlockedSettingsCase kBlockedCases[] = {
    {"FolderWhereTheFileShouldBe", false, "English", "Error"},
    {"SettingsFolderIsAFile", true, "Nederlands", "Fout"},
};

INSTANTIATE_TEST_SUITE_P(Station, BlockedSettings, ::testing::ValuesIn(kBlockedCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrova::testing
