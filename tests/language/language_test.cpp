#include "language/language.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <optional>
#include <utility>
#include <vector>

// Lets failures print Qt strings readably.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace kestrova::language {
namespace {

std::vector<TextId> AllIds() {
  std::vector<TextId> ids;
  for (std::size_t i = 0; i < kTextCount; ++i) ids.push_back(TextIdAt(i));
  return ids;
}

QString KeyOf(TextId id) { return Describe(id).key; }

// ---- The language rule -----------------------------------------------------

struct NameCase {
  const char* what;
  QString name;
  Language shown;                   // messages, status and dialog texts
  std::optional<Language> applied;  // the windows' texts
};

TEST(LanguageRule, OnlyTheExactNamesCount) {
  const NameCase cases[] = {
      {"Dutch name", "Nederlands", Language::Dutch, Language::Dutch},
      {"English name", "English", Language::English, Language::English},
      {"Dutch in lower case", "nederlands", Language::English, std::nullopt},
      {"English in lower case", "english", Language::English, std::nullopt},
      {"Dutch in capitals", "NEDERLANDS", Language::English, std::nullopt},
      {"Dutch with a trailing blank", "Nederlands ", Language::English, std::nullopt},
      {"Dutch with a leading blank", " Nederlands", Language::English, std::nullopt},
      {"the English word for the language", "Dutch", Language::English, std::nullopt},
      {"the Dutch menu caption for English", "Engels", Language::English, std::nullopt},
      {"empty (key missing)", "", Language::English, std::nullopt},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LanguageOf(c.name), c.shown);
    EXPECT_EQ(KnownLanguage(c.name), c.applied);
  }
}

class CurrentLanguageTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = CurrentLanguage(); }
  void TearDown() override { SetCurrentLanguage(saved_); }

 private:
  QString saved_;
};

TEST_F(CurrentLanguageTest, TrFollowsTheCurrentLanguageByTheShowTimeRule) {
  const struct {
    const char* name;
    const char* expected;
  } cases[] = {
      {"Nederlands", "Druksensor niet gevonden!"},  {"English", "Pressure sensor not found!"},
      {"nederlands", "Pressure sensor not found!"}, {"Frans", "Pressure sensor not found!"},
      {"", "Pressure sensor not found!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetCurrentLanguage(QString::fromUtf8(c.name));
    EXPECT_EQ(Tr(TextId::TForm1_NoSensorMessage), QString::fromUtf8(c.expected));
  }
}

TEST_F(CurrentLanguageTest, KeepsAnUnknownValueAsGiven) {
  // The settings file writes back what it read; an odd value must survive.
  SetCurrentLanguage("nederlands");
  EXPECT_EQ(CurrentLanguage(), "nederlands");
}

TEST(CurrentLanguageStart, IsEnglishBeforeAnythingSetsIt) { EXPECT_EQ(CurrentLanguage(), "English"); }

// ---- Exact texts -------------------------------------------------------------

struct TextCase {
  TextId id;
  const char* english;
  const char* dutch;
};

TEST(TextTable, RepresentativeTextsInBothLanguages) {
  const TextCase cases[] = {
      // Accelerators.
      {TextId::TForm1_Fi1, "&File", "&Bestand"},
      {TextId::TForm1_Options1, "&Options", "&Opties"},
      {TextId::TForm1_Help1, "&Help", "&Help"},
      {TextId::TForm4_ColorPickCombo2_OtherColors, "&Other colors...", "&Meer kleuren..."},
      // Degree sign.
      {TextId::TForm1_StringGrid1_Header3, "Temperature (°C.)", "Temperatuur (°C.)"},
      {TextId::TForm4_Edit2, "Sensor Temperature (°C.)", "Sensor Temperatuur (°C.)"},
      // The language items name each language in the language shown.
      {TextId::TForm1_Nederlands1, "Dutch", "Nederlands"},
      {TextId::TForm1_Engels1, "English", "Engels"},
      {TextId::TForm1_Taal1, "Language", "Taal"},
      // Leading blanks, and Dutch without the English one.
      {TextId::TForm2_RadioGroup1, " Upload Interval:", "Upload Interval:"},
      {TextId::TForm4_RadioGroup1, " Measure every:", " Meet elke:"},
      {TextId::TForm2_RadioGroup1_Item11, " 1 hours", " 1 uur"},
      {TextId::TForm4_RadioGroup1_Item0, " 5 seconds", " 5 seconden"},
      // Wordings kept as the program has always shown them.
      {TextId::TForm4_Label8, "Text above temperature graph:", "Tekst boven temepatuur grafiek:"},
      {TextId::TForm4_Label4, "Linewidth:", "Lijndikte:"},
      {TextId::TForm4_Label6, "Linewidth:", "Lijn dikte:"},
      {TextId::TForm2_CheckBox1, "Pressure file:", "Pressure bestand:"},
      {TextId::TForm2_CheckBox4, "Thermometer pict.", "Thermometer afb."},
      {TextId::TForm1_Meten1, "Autoscroll", "Automatisch scrollen"},
      // Same in both.
      {TextId::TForm1_Caption, "Quendal", "Quendal"},
      {TextId::TForm2_Edit4, "Barometer.png", "Barometer.png"},
      {TextId::TForm1_OffsetRangeMessage, "Value must be between -7.9 and +8", "Value must be between -7.9 and +8"},
      {TextId::TForm2_TestOkCaption, "FTP upload OK", "FTP upload OK"},
      // FTP: the first slot's Dutch wording differs from the others'.
      {TextId::TForm2_CannotCreateFirstFileStatus, "Can not create FTP file", "Kan FTP file niet aanmaken"},
      {TextId::TForm2_CannotCreateFileStatus, "Can not create FTP file", "Kan FTP bestand niet aanmaken"},
      // Labels of the device-info box keep their trailing blank.
      {TextId::TForm1_DeviceLabel, "Device: ", "Apparaat: "},
      {TextId::TForm1_SerialNumberLabel, "Serial Number: ", "Serienummer: "},
      // Dialog filters keep the "|" between description and pattern.
      {TextId::TForm1_CsvFilesFilter, "Comma separated text (*.csv)|*.csv", "Komma gescheiden tekst (*.csv)|*.csv"},
      {TextId::TForm1_PngFilter, "PNG files (*.png)|*.png", "PNG bestanden (*.png)|*.png"},
      {TextId::TForm2_FillAllFieldsMessage, "Please fill all fields!", "A.u.b. alle velden invullen!"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(KeyOf(c.id).toStdString());
    EXPECT_EQ(Text(c.id, Language::English), QString::fromUtf8(c.english));
    EXPECT_EQ(Text(c.id, Language::Dutch), QString::fromUtf8(c.dutch));
  }
}

TEST(TextTable, DegreeSignIsOneCharacter) {
  // A wrongly decoded table would show "Â°".
  const QString header = Text(TextId::TForm1_StringGrid1_Header3, Language::Dutch);
  EXPECT_EQ(header.count(QChar(0x00B0)), 1);
  EXPECT_EQ(header.size(), 17);
  EXPECT_FALSE(header.contains(QChar(0x00C2)));
}

TEST(TextTable, TextByNameUsesTheShowTimeRule) {
  EXPECT_EQ(Text(TextId::TForm1_SaveListTitle, QStringLiteral("Nederlands")), "Lijst opslaan");
  EXPECT_EQ(Text(TextId::TForm1_SaveListTitle, QStringLiteral("nederlands")), "Save List");
  EXPECT_EQ(Text(TextId::TForm1_SaveListTitle, QStringLiteral("English")), "Save List");
}

TEST(TextTable, BuiltInTextsDifferWhereTheWindowsWereBuiltSo) {
  const struct {
    TextId id;
    const char* builtIn;
  } cases[] = {
      {TextId::TForm1_TabSheet1, "Graph"},
      {TextId::TForm1_Taal1, "Taal"},
      {TextId::TForm1_Nederlands1, "Nederlands"},
      {TextId::TForm1_Engels1, "Engels"},
      {TextId::TForm1_Pauze1, "Scrollen stoppen"},
      {TextId::TForm1_Meten1, "Scrollen"},
      {TextId::TForm1_Panel1, ""},
      {TextId::TForm2_RadioGroup1, " Upload Interval: "},
      {TextId::TForm2_RadioGroup1_Item2, "30 seconds"},
      {TextId::TForm2_RadioGroup1_Item3, "  1 minute"},
      {TextId::TForm2_RadioGroup1_Item10, " 30 minutes"},
      {TextId::TForm2_RadioGroup1_Item11, "   1 hour"},
      {TextId::TForm4_Label1, "Average of "},
      {TextId::TForm4_GroupBox2, "Pressure graph: "},
      {TextId::TForm4_RadioGroup1_Item4, "   1 minute"},
      {TextId::TForm4_RadioGroup2_Item1, "Comma Seperated Text (CSV)"},
      {TextId::TfWunder_Label7, "For more information: "},
      // Unchanged ones are the English text.
      {TextId::TForm1_TabSheet2, "List"},
      {TextId::TForm4_Edit1, "Barometric Pressure (hPa.)"},
      {TextId::TForm1_StringGrid1_Header2, "Pressure (hPa.)"},
      {TextId::TfWunder_ComboBox1_Item5, "Every hour"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(KeyOf(c.id).toStdString());
    EXPECT_EQ(BuiltInText(c.id), QString::fromUtf8(c.builtIn));
  }
}

// ---- Placeholders ------------------------------------------------------------

TEST(Placeholders, OnlyTheFormattedTextsHaveThemAndBothLanguagesAgree) {
  const QRegularExpression placeholder(QStringLiteral("%\\d"));
  const QMap<TextId, int> formatted{{TextId::TForm1_SizeText, 2},
                                    {TextId::TForm2_UploadingFileStatus, 1},
                                    {TextId::TForm1_CannotWriteMessage, 1},
                                    {TextId::TForm1_CannotWriteSettingsMessage, 1},
                                    {TextId::MqttWindow_ConnectingStatus, 1},
                                    {TextId::MqttWindow_ConnectedStatus, 1},
                                    {TextId::MqttWindow_AuthRefusedStatus, 1},
                                    {TextId::MqttWindow_RefusedStatus, 2},
                                    {TextId::MqttWindow_UnreachableStatus, 2},
                                    {TextId::MqttWindow_RetryStatus, 2},
                                    {TextId::MqttWindow_TlsFailedStatus, 2},
                                    {TextId::MqttWindow_TestSentStatus, 1},
                                    {TextId::MqttWindow_NoAnswerStatus, 1},
                                    {TextId::MqttWindow_OtherCause, 1},
                                    {TextId::WebWindow_RunningStatus, 1},
                                    {TextId::WebWindow_PortInUseStatus, 1},
                                    {TextId::WebWindow_AddressUnavailableStatus, 1},
                                    {TextId::WebWindow_NoPermissionStatus, 1},
                                    {TextId::WebWindow_FailedStatus, 2},
                                    {TextId::WebWindow_ExportedStatus, 1},
                                    {TextId::WebWindow_ExportFailedStatus, 2},
                                    {TextId::WebWindow_PageTendencyChange, 1},
                                    {TextId::WebWindow_PageMeasuredAt, 1},
                                    {TextId::TForm1_StatusLastMeasurement, 1},
                                    {TextId::TForm1_StatusFtpSent, 1},
                                    {TextId::TForm1_StatusFtpFailed, 2},
                                    {TextId::TForm1_StatusWuSent, 1},
                                    {TextId::TForm1_StatusWuNoAnswer, 1},
                                    {TextId::TForm1_StatusWuRefused, 1},
                                    {TextId::TForm1_StatusMqttConnecting, 1},
                                    {TextId::TForm1_StatusMqttConnected, 1},
                                    {TextId::TForm1_StatusMqttLoginRefused, 1},
                                    {TextId::TForm1_StatusMqttRefused, 1},
                                    {TextId::TForm1_StatusMqttNoConnection, 1},
                                    {TextId::TForm1_StatusMqttTlsFailed, 1},
                                    {TextId::HistoryWindow_WeekPeriod, 3},
                                    {TextId::HistoryWindow_AllPeriod, 2},
                                    {TextId::HistoryWindow_BandFooter, 1},
                                    {TextId::HistoryWindow_EmptyStatus, 1},
                                    {TextId::HistoryWindow_CountStatus, 2},
                                    {TextId::HistoryWindow_FailedStatus, 1},
                                    {TextId::HistoryWindow_ValueAt, 2},
                                    {TextId::HistoryWindow_ChangeBetween, 3},
                                    {TextId::ImportWindow_StationStatus, 1},
                                    {TextId::ImportWindow_FileStatus, 3},
                                    {TextId::ImportWindow_SummaryStatus, 5},
                                    {TextId::ImportWindow_StoppedStatus, 1},
                                    {TextId::ImportWindow_CannotOpenStatus, 1},
                                    {TextId::ImportWindow_ProblemLine, 3},
                                    {TextId::ExportWindow_WritingStatus, 1},
                                    {TextId::ExportWindow_WrittenStatus, 1},
                                    {TextId::ExportWindow_FailedStatus, 2},
                                    {TextId::TForm1_CheckSensorSensors, 1},
                                    {TextId::TForm1_CheckSensorDevice, 8},
                                    {TextId::TForm1_CheckSensorOther, 5},
                                    {TextId::TForm1_CheckSensorOtherInterface, 1},
                                    {TextId::TForm1_CheckSensorRuleInstalled, 1},
                                    {TextId::TForm1_CheckSensorRuleMissing, 1},
                                    {TextId::TForm1_CheckSensorRuleSwitchedOff, 1},
                                    {TextId::TForm1_CheckSensorRuleTooLate, 1},
                                    {TextId::TForm1_CheckSensorReading, 5},
                                    {TextId::TForm1_CheckSensorNoneGiven, 1},
                                    {TextId::TForm1_CheckSensorKeptBusy, 1},
                                    {TextId::TForm1_CheckSensorGone, 1},
                                    {TextId::TForm1_CheckSensorWorks, 1},
                                    {TextId::TForm1_CheckSensorNoRule, 1},
                                    {TextId::TForm1_CheckSensorReplug, 1},
                                    {TextId::TForm1_CheckSensorNoReading, 1},
                                    {TextId::TForm1_CheckSensorBusy, 1},
                                    {TextId::TForm1_StatusNetworkSent, 2},
                                    {TextId::TForm1_StatusNetworkNoAnswer, 2},
                                    {TextId::TForm1_StatusNetworkRefused, 2},
                                    {TextId::TForm1_StatusNetworkNotSent, 2},

                                    {TextId::TForm1_AboutText, 1},
                                    {TextId::TForm1_ServiceMeasuringMessage, 1},
                                    {TextId::TForm1_AgeSeconds, 1},
                                    {TextId::TForm1_AgeMinutes, 1},
                                    {TextId::TForm1_AgeHours, 1},
                                    {TextId::TForm1_AgeDays, 1},
                                    {TextId::WebWindow_PageStationPressure, 1},
                                    {TextId::WebWindow_PageStoppedAt, 1},
                                    {TextId::WebWindow_PageAgeSeconds, 1},
                                    {TextId::WebWindow_PageAgeMinutes, 1},
                                    {TextId::WebWindow_PageAgeHours, 1},
                                    {TextId::WebWindow_PageAgeDays, 1}};
  for (TextId id : AllIds()) {
    SCOPED_TRACE(KeyOf(id).toStdString());
    for (Language language : {Language::English, Language::Dutch}) {
      const QString text = Text(id, language);
      EXPECT_EQ(text.count(placeholder), formatted.value(id, 0));
      for (int n = 1; n <= formatted.value(id, 0); ++n)
        EXPECT_TRUE(text.contains(QLatin1Char('%') + QString::number(n)));
    }
  }
}

TEST(Placeholders, FilledTexts) {
  const struct {
    const char* what;
    QString filled;
    const char* expected;
  } cases[] = {
      {"barometer size, English", Text(TextId::TForm1_SizeText, Language::English).arg(200).arg(200),
       "Size: 200 x 200 px."},
      {"vertical thermometer size, Dutch", Text(TextId::TForm1_SizeText, Language::Dutch).arg(275).arg(275 / 3 + 1),
       "Maat: 275 x 92 px."},
      {"upload, English", Text(TextId::TForm2_UploadingFileStatus, Language::English).arg("Pressure.png"),
       "Uploading file Pressure.png"},
      {"upload, Dutch", Text(TextId::TForm2_UploadingFileStatus, Language::Dutch).arg("Druk.png"),
       "Uploaden bestand Druk.png"},
      {"a file name with a percent sequence stays as typed",
       Text(TextId::TForm2_UploadingFileStatus, Language::English).arg("100%1%2.png"), "Uploading file 100%1%2.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.filled, QString::fromUtf8(c.expected));
  }
}

// ---- The table as a whole ------------------------------------------------------

TEST(TableIntegrity, EveryTextExistsInBothLanguages) {
  for (TextId id : AllIds()) {
    SCOPED_TRACE(KeyOf(id).toStdString());
    EXPECT_FALSE(Text(id, Language::English).isEmpty());
    EXPECT_FALSE(Text(id, Language::Dutch).isEmpty());
  }
}

TEST(TableIntegrity, OnlyTheSizePanelsAreBuiltEmpty) {
  QSet<TextId> empty;
  for (TextId id : AllIds())
    if (BuiltInText(id).isEmpty()) empty.insert(id);
  EXPECT_EQ(empty, (QSet<TextId>{TextId::TForm1_Panel1, TextId::TForm1_Panel2}));
}

TEST(TableIntegrity, KeysAndTargetsAreUniqueAndFindable) {
  QSet<QString> keys;
  QSet<QString> targets;
  for (TextId id : AllIds()) {
    const TextInfo info = Describe(id);
    SCOPED_TRACE(info.key.toStdString());
    EXPECT_EQ(info.id, id);
    EXPECT_FALSE(info.key.isEmpty());
    EXPECT_FALSE(keys.contains(info.key)) << "duplicate key";
    keys.insert(info.key);
    EXPECT_EQ(FindText(info.key), std::optional<TextId>(id));
    EXPECT_TRUE(WindowNames().contains(info.window));
    EXPECT_TRUE(info.key.startsWith(info.window + '_'));
    if (IsControlText(info.kind)) {
      // Two rows writing the same property of one control would fight.
      const QString target =
          QStringLiteral("%1/%2/%3/%4").arg(info.window, info.component).arg(int(info.kind)).arg(info.index);
      EXPECT_FALSE(targets.contains(target)) << "duplicate target " << target.toStdString();
      targets.insert(target);
      EXPECT_EQ(info.component.isEmpty(), info.kind == TextKind::WindowCaption);
    } else {
      EXPECT_TRUE(info.component.isEmpty());
    }
    const bool indexed = info.kind == TextKind::Item || info.kind == TextKind::ColumnHeader;
    EXPECT_EQ(info.index >= 0, indexed);
  }
  EXPECT_EQ(FindText(u"TForm1_Pauze1"), std::optional<TextId>(TextId::TForm1_Pauze1));
  EXPECT_EQ(FindText(u"tform1_pauze1"), std::nullopt);
  EXPECT_EQ(FindText(u"TForm1_NoSuchControl"), std::nullopt);
}

TEST(TableIntegrity, EveryWindowHasItsCaption) {
  const QMap<QString, TextId> captions{{"TForm1", TextId::TForm1_Caption},
                                       {"TForm2", TextId::TForm2_Caption},
                                       {"TForm3", TextId::TForm3_Caption},
                                       {"TForm4", TextId::TForm4_Caption},
                                       {"TfWunder", TextId::TfWunder_Caption},
                                       {"MqttWindow", TextId::MqttWindow_Caption},
                                       {"WebWindow", TextId::WebWindow_Caption},
                                       {"BarometerWindow", TextId::BarometerWindow_Caption},
                                       {"ArchiveWindow", TextId::ArchiveWindow_Caption},
                                       {"HistoryWindow", TextId::HistoryWindow_Caption},
                                       {"ImportWindow", TextId::ImportWindow_Caption},
                                       {"ExportWindow", TextId::ExportWindow_Caption},
                                       {"NetworksWindow", TextId::NetworksWindow_Caption}};
  EXPECT_EQ(WindowNames(), (QStringList{"TForm1", "TForm2", "TForm3", "TForm4", "TfWunder", "MqttWindow", "WebWindow",
                                        "BarometerWindow", "ArchiveWindow", "HistoryWindow", "ImportWindow",
                                        "ExportWindow", "NetworksWindow"}));
  for (auto it = captions.begin(); it != captions.end(); ++it)
    EXPECT_EQ(Describe(*it).kind, TextKind::WindowCaption) << it.key().toStdString();
}

// ---- Lists ---------------------------------------------------------------------

TEST(ItemLists, CompleteInEverySet) {
  const struct {
    const char* window;
    const char* component;
    qsizetype count;
  } lists[] = {
      {"TForm2", "RadioGroup1", 14},
      {"TForm4", "RadioGroup1", 10},
      {"TForm4", "RadioGroup2", 3},
      {"TfWunder", "ComboBox1", 10},
  };
  for (const auto& list : lists) {
    SCOPED_TRACE(std::string(list.window) + "." + list.component);
    const QString window = QString::fromLatin1(list.window);
    const QString component = QString::fromLatin1(list.component);
    for (const QStringList& items :
         {ItemTexts(window, component, Language::English), ItemTexts(window, component, Language::Dutch),
          BuiltInItemTexts(window, component)}) {
      EXPECT_EQ(items.size(), list.count);
      EXPECT_FALSE(items.contains(QString())) << "a gap in the indexes";
    }
  }
  EXPECT_TRUE(ItemTexts(u"TForm2", u"ComboBox1", Language::English).isEmpty());
}

TEST(ItemLists, WeatherUndergroundIntervals) {
  const QStringList dutch = ItemTexts(u"TfWunder", u"ComboBox1", Language::Dutch);
  ASSERT_EQ(dutch.size(), 10);
  EXPECT_EQ(dutch[0], "Nooit");
  EXPECT_EQ(dutch[5], "Elk uur");
  EXPECT_EQ(dutch[9], "Na 6 uur");
  EXPECT_EQ(ItemTexts(u"TfWunder", u"ComboBox1", Language::English)[5], "Every hour");
}

// ---- Applying a language to a window --------------------------------------------

// A window reduced to what the texts touch: one value per target.
class FakeWindow {
 public:
  explicit FakeWindow(QString name) : name_(std::move(name)) {
    ForEachBuiltInText(name_, [this](const TextUse& use) { values_[Target(use)] = use.text; });
  }

  void Apply(Language language) {
    ForEachText(name_, language, [this](const TextUse& use) {
      QString& value = values_[Target(use)];
      value = use.NewText(value);
    });
  }

  QString& operator()(const QString& component, TextKind kind = TextKind::Caption, int index = -1) {
    return values_[Target(component, kind, index)];
  }

 private:
  static QString Target(const QString& component, TextKind kind, int index) {
    return QStringLiteral("%1/%2/%3").arg(component).arg(int(kind)).arg(index);
  }
  static QString Target(const TextUse& use) { return Target(use.component, use.kind, use.index); }

  QString name_;
  QMap<QString, QString> values_;
};

TEST(ApplyingTexts, UntouchedDefaultsFollowTheLanguageAndEditedOnesStay) {
  FakeWindow settings("TForm4");
  settings("Edit2", TextKind::DefaultFieldText) = "My own temperature title";

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    settings.Apply(Language::Dutch);
    EXPECT_EQ(settings("Edit1", TextKind::DefaultFieldText), "Barometrische Druk (hPa.)");
    EXPECT_EQ(settings("Edit3", TextKind::DefaultFieldText), "Datum:");
    EXPECT_EQ(settings("Edit2", TextKind::DefaultFieldText), "My own temperature title");
    EXPECT_EQ(settings("GroupBox1"), " Middelen:");

    settings.Apply(Language::English);
    EXPECT_EQ(settings("Edit1", TextKind::DefaultFieldText), "Barometric Pressure (hPa.)");
    EXPECT_EQ(settings("Edit3", TextKind::DefaultFieldText), "Date:");
    EXPECT_EQ(settings("Edit2", TextKind::DefaultFieldText), "My own temperature title");
  }
}

TEST(ApplyingTexts, ReplacingADefaultFieldDependsOnWhatItHolds) {
  TextUse toDutch{};
  ForEachText(u"TForm4", Language::Dutch, [&](const TextUse& use) {
    if (use.id == TextId::TForm4_Edit4) toDutch = use;
  });
  ASSERT_EQ(toDutch.id, TextId::TForm4_Edit4);
  ASSERT_EQ(toDutch.onlyReplacing, std::optional<QString>("Date:"));

  const struct {
    const char* current;
    const char* expected;
  } cases[] = {
      {"Date:", "Datum:"},   // the other language's default
      {"Datum:", "Datum:"},  // already this language's
      {"Date: ", "Date: "},  // edited, if only by a blank
      {"date:", "date:"},    // edited in case
      {"", ""},              // emptied by the user
      {"Dag:", "Dag:"},      // the user's own
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.current);
    EXPECT_EQ(toDutch.NewText(QString::fromUtf8(c.current)), QString::fromUtf8(c.expected));
  }
}

TEST(ApplyingTexts, FtpRemoteNamesAreAlwaysReplaced) {
  FakeWindow ftp("TForm2");
  ftp("Edit2", TextKind::FieldText) = "station-p.png";
  ftp("Edit4", TextKind::FieldText) = "dial.png";

  ftp.Apply(Language::Dutch);
  EXPECT_EQ(ftp("Edit2", TextKind::FieldText), "Druk.png");
  EXPECT_EQ(ftp("Edit3", TextKind::FieldText), "Temperatuur.png");
  EXPECT_EQ(ftp("Edit4", TextKind::FieldText), "Barometer.png");
  EXPECT_EQ(ftp("Edit5", TextKind::FieldText), "Thermometer.png");
  EXPECT_EQ(ftp("RadioGroup1", TextKind::Item, 13), " 4 uur");

  ftp.Apply(Language::English);
  EXPECT_EQ(ftp("Edit2", TextKind::FieldText), "Pressure.png");
  EXPECT_EQ(ftp("RadioGroup1"), " Upload Interval:");
}

TEST(ApplyingTexts, MainWindowInBothLanguages) {
  FakeWindow main("TForm1");
  EXPECT_EQ(main("TabSheet1"), "Graph");
  EXPECT_EQ(main("Nederlands1"), "Nederlands");
  EXPECT_EQ(main("StringGrid1", TextKind::ColumnHeader, 0), "Nr.");
  EXPECT_EQ(main("StringGrid1", TextKind::ColumnHeader, 1), "Date/Time");

  main.Apply(Language::English);
  EXPECT_EQ(main("TabSheet1"), "Graphs");
  EXPECT_EQ(main("Nederlands1"), "Dutch");
  EXPECT_EQ(main("Panel2"), "Size: 275 x 275 px.");
  EXPECT_EQ(main("", TextKind::WindowCaption), "Quendal");

  main.Apply(Language::Dutch);
  EXPECT_EQ(main("Nederlands1"), "Nederlands");
  EXPECT_EQ(main("Meten1"), "Automatisch scrollen");
  EXPECT_EQ(main("StringGrid1", TextKind::ColumnHeader, 0), "Nr.");
  EXPECT_EQ(main("StringGrid1", TextKind::ColumnHeader, 2), "Luchtdruk (hPa.)");
}

TEST(ApplyingTexts, TheWindowsTogetherCoverEveryControlTextOnce) {
  for (Language language : {Language::English, Language::Dutch}) {
    QMap<TextId, int> seen;
    for (const QString& window : WindowNames())
      ForEachText(window, language, [&](const TextUse& use) {
        ++seen[use.id];
        EXPECT_EQ(use.text, Text(use.id, language));
        EXPECT_EQ(use.onlyReplacing.has_value(), use.kind == TextKind::DefaultFieldText);
      });
    for (TextId id : AllIds()) {
      SCOPED_TRACE(KeyOf(id).toStdString());
      EXPECT_EQ(seen.value(id, 0), IsControlText(Describe(id).kind) ? 1 : 0);
    }
  }
  int calls = 0;
  ForEachText(u"TForm5", Language::English, [&](const TextUse&) { ++calls; });
  ForEachText(u"tform1", Language::English, [&](const TextUse&) { ++calls; });
  EXPECT_EQ(calls, 0);
}

TEST(ApplyingTexts, ApplyLanguageWalksTheWindowsOnlyForKnownNames) {
  const struct {
    const char* name;
    bool applied;
    Language language;
  } cases[] = {
      {"Nederlands", true, Language::Dutch}, {"English", true, Language::English},
      {"english", false, Language::English}, {"nederlands", false, Language::English},
      {"", false, Language::English},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<QString, Language>> calls;
    const bool applied = ApplyLanguage(QString::fromUtf8(c.name), [&](const QString& window, Language language) {
      calls.emplace_back(window, language);
    });
    EXPECT_EQ(applied, c.applied);
    if (!c.applied) {
      EXPECT_TRUE(calls.empty());
      continue;
    }
    ASSERT_EQ(calls.size(), 13u);
    const char* order[] = {"TForm1",       "TForm2",       "TForm3",          "TForm4",        "TfWunder",
                           "MqttWindow",   "WebWindow",    "BarometerWindow", "ArchiveWindow", "HistoryWindow",
                           "ImportWindow", "ExportWindow", "NetworksWindow"};
    for (std::size_t i = 0; i < calls.size(); ++i) {
      EXPECT_EQ(calls[i].first, order[i]);
      EXPECT_EQ(calls[i].second, c.language);
    }
  }
}

TEST(ApplyingTexts, AnUnknownLanguageLeavesTheBuiltInTexts) {
  // A lower-case "english" in the settings: nothing is applied, so the main
  // window keeps its Dutch language menu among English texts.
  FakeWindow main("TForm1");
  ApplyLanguage(u"english", [&](const QString& window, Language language) {
    if (window == "TForm1") main.Apply(language);
  });
  EXPECT_EQ(main("Taal1"), "Taal");
  EXPECT_EQ(main("Engels1"), "Engels");
  EXPECT_EQ(main("Fi1"), "&File");
  EXPECT_EQ(main("Panel1"), "");
}

}  // namespace
}  // namespace kestrova::language
