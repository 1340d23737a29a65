// The settings windows as a user meets them: each takes a change at once,
// while it is open, and Esc closes it keeping what was changed, as the
// station's own FTP window always did. A drop-down list's open list shows its
// chosen item as any list on the desktop does. The About box speaks the
// station's language.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTcpServer>
#include <QTimer>

#include "archive/archive_settings.h"
#include "publish/mqtt/mqtt_settings.h"
#include "station/core/web_link.h"
#include "tests/station_window/station_fixture.h"
#include "web/web_settings.h"

namespace kestrova::testing {
namespace {

using settings::SettingKey;

class SettingsWindows : public StationWindowTest {};

TEST_F(SettingsWindows, EachChangeTakesEffectAtOnceAndEscKeepsIt) {
  int freePort = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    freePort = probe.serverPort();
  }
  AddSensor();
  WriteSettings(QuickSettings() + QStringLiteral("[Web]\r\nAddress=127.0.0.1\r\nPort=%1\r\n").arg(freePort).toUtf8());
  Start();
  station::ProgramWindows& w = *windows_;
  const auto click = [](QWidget& window, const char* name) {
    auto* box = FindControl<QCheckBox>(window, name);
    ASSERT_NE(box, nullptr) << name;
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
  };
  const auto type = [](QWidget& window, const char* name, const QString& text) {
    auto* edit = FindControl<QLineEdit>(window, name);
    ASSERT_NE(edit, nullptr) << name;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);  // the field is done
  };
  const struct Case {
    const char* name;
    const char* menuItem;
    QDialog* window;
    std::function<void(QWidget&)> change;
    std::function<bool()> taken;
  } cases[] = {
      {"FTP (the station's own)", "FTPupload1", &w.form2, [&](QWidget& d) { click(d, "CheckBox1"); },
       [&] { return w.settings.Values().ftpUploadPictures.pressureGraph; }},
      {"Web server", "Webserver1", &w.webWindow, [&](QWidget& d) { click(d, "CheckBox1"); },
       [&] { return Core().Web().Service().Status().state == web::ServerState::Running; }},
      {"MQTT", "Mqtt1", &w.mqtt, [&](QWidget& d) { click(d, "CheckBox3"); },
       [&] { return !Core().MqttSettings().discovery; }},
      {"Archive", "Archive1", &w.archiveWindow, [&](QWidget& d) { type(d, "EditStation", "Roof"); },
       [&] {
         return w.settings.Section(archive::kArchiveSection).stationName == "Roof";
       }},
      {"Barometer", "Barometer1", &w.barometer, [&](QWidget& d) { click(d, "CheckBox1"); },
       [&] { return Core().Barometer().Section().alarms.fallEnabled; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QAction* item = FindControl<QAction>(Form1(), c.menuItem);
    ASSERT_NE(item, nullptr);
    bool takenWhileOpen = false;
    bool wasOpen = false;
    QTimer::singleShot(0, [&] {
      wasOpen = c.window->isVisible();
      c.change(*c.window);
      QCoreApplication::processEvents();
      takenWhileOpen = c.taken();
      QTest::keyClick(c.window, Qt::Key_Escape);
      // A window that stays open must not hang the test.
      QTimer::singleShot(5000, c.window, [&] {
        if (!c.window->isVisible()) return;
        ADD_FAILURE() << "Esc did not close it";
        c.window->hide();
      });
    });
    item->trigger();
    EXPECT_TRUE(wasOpen);
    EXPECT_TRUE(takenWhileOpen) << "taken while the window is open";
    EXPECT_FALSE(c.window->isVisible());
    EXPECT_TRUE(c.taken()) << "kept after Esc";
  }
}

// The open list of each drop-down of the settings windows shows its chosen
// item on the desktop's highlight, not white on the fields' cream.
TEST_F(SettingsWindows, TheChosenItemOfAnOpenListStandsOut) {
  AddSensor();
  WriteSettings(QuickSettings());
  Start();
  station::ProgramWindows& w = *windows_;
  const struct {
    QWidget* window;
    const char* combo;
  } cases[] = {{&w.barometer, "ComboBox1"},
               {&w.barometer, "ComboBox4"},
               {&w.mqtt, "ComboBox1"},
               {&w.archiveWindow, "ComboBox1"},
               {&w.exportWindow, "ComboBox1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window->objectName().toStdString() + "." + c.combo);
    auto* combo = FindControl<QComboBox>(*c.window, c.combo);
    ASSERT_NE(combo, nullptr);
    c.window->show();
    combo->setCurrentIndex(1);
    combo->showPopup();
    QCoreApplication::processEvents();
    QAbstractItemView* list = combo->view();
    const QRect row = list->visualRect(list->model()->index(1, 0));
    const QImage picture = list->viewport()->grab().toImage();
    const QColor highlight = list->palette().color(QPalette::Highlight);
    int highlighted = 0, cream = 0;
    for (int x = row.left() + 2; x < row.right() - 2; ++x) {
      const QColor pixel = picture.pixelColor(x, row.center().y());
      highlighted += pixel == highlight;
      cream += pixel == QColor(255, 255, 225);
    }
    EXPECT_GT(highlighted, row.width() / 2) << "the chosen item on the highlight";
    EXPECT_EQ(cream, 0);
    combo->hidePopup();
    c.window->hide();
  }
}

TEST_F(SettingsWindows, TheAboutBoxSpeaksTheStationsLanguage) {
  AddSensor();
  WriteSettings(QuickSettings("Language=Nederlands\r\n"));
  Start();
  Form1().About1Click();
  EXPECT_EQ(dialogs_.LastCall().kind, platform::RecordingDialogs::Kind::About);
  EXPECT_TRUE(dialogs_.LastCall().text.contains("Kestrova-weerstation voor de USB-luchtdruksensor"))
      << dialogs_.LastCall().text.toStdString();
  Form1().Engels1Click();
  Form1().About1Click();
  EXPECT_TRUE(dialogs_.LastCall().text.contains("Kestrova weather station for the USB barometric sensor"));
}

}  // namespace
}  // namespace kestrova::testing
