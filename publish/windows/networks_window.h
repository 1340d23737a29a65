// The window "Weather networks": a page for each network the station can
// report to (CWOP, WOW, PWSweather, Windy, OpenWeatherMap). Its controls are
// a view of the networks' settings sections: they are filled from the
// settings model when the window is shown (and when the model changes while
// it is open), and every change goes back into the model at once, so it
// takes effect with the next measurement; there is no OK or Cancel. Each
// page shows its network's last result as the status line has it.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <functional>
#include <vector>

#include "publish/networks/cwop.h"
#include "publish/networks/network_common.h"
#include "publish/networks/openweathermap.h"
#include "settings/settings_model.h"

namespace kestrova::publish {

class NetworksWindow : public QDialog {
  Q_OBJECT
 public:
  explicit NetworksWindow(settings::SettingsModel& settings, QWidget* parent = nullptr);

  // The status line's text for network `key` ("cwop", ...): the program
  // hands in the core's status.
  std::function<QString(const QString& key)> StatusOf = [](const QString&) { return QString(); };
  // Shows network `key`'s status on its page again (its part changed).
  void ShowStatus(const QString& key);
  // The controls from the settings model.
  void Fill();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // A page of a network with an ID, a secret and a base URL.
  struct AccountPage {
    const settings::SectionType<NetworkAccount>* type;
    const NetworkInfo* info;
    QCheckBox* enabled;
    QLineEdit* id;
    QLineEdit* secret;
    QLineEdit* server;
    QSpinBox* interval;
    QLabel* status;
  };
  QWidget* BuildCwopPage();
  QWidget* BuildAccountPage(AccountPage& page, const char* prefix, const settings::SectionType<NetworkAccount>& type,
                            const NetworkInfo& info);
  QWidget* BuildOpenWeatherMapPage();
  void ChangeCwop(const std::function<void(CwopSettings&)>& change);
  void ChangeOpenWeatherMap(const std::function<void(OpenWeatherMapSettings&)>& change);
  void ChangeAccount(const AccountPage& page, const std::function<void(NetworkAccount&)>& change);
  // One change to a network's section, saved at once; its status follows.
  template <typename T>
  void ChangeSection(const settings::SectionType<T>& type, const NetworkInfo& info,
                     const std::function<void(T&)>& change) {
    if (filling_) return;
    T section = settings_.Section(type);
    change(section);
    changing_ = true;
    settings_.SetSection(type, section);
    changing_ = false;
    ShowStatus(QString::fromLatin1(info.key));
  }
  // The page's status: why its server is refused, else the status line's text.
  void ShowServerOrStatus(QLabel* status, const QString& key, const QString& server);

  settings::SettingsModel& settings_;
  bool filling_ = false;   // the controls are being filled: no change goes back
  bool changing_ = false;  // a change of this window goes into the model
  QTabWidget* pages_;      // NetworkPages: not PageControl1, which the main window (its parent) has
  // CWOP
  QCheckBox* cwopEnabled_;
  QLineEdit* cwopId_;
  QLineEdit* cwopPasscode_;
  QLineEdit* cwopLatitude_;
  QLineEdit* cwopLongitude_;
  QLineEdit* cwopServer_;
  QSpinBox* cwopInterval_;
  QLabel* cwopStatus_;
  // WOW, PWSweather, Windy
  AccountPage wow_{}, pws_{}, windy_{};
  // OpenWeatherMap
  QCheckBox* owmEnabled_;
  QLineEdit* owmKey_;
  QLineEdit* owmId_;
  QLineEdit* owmExternal_;
  QLineEdit* owmName_;
  QLineEdit* owmLatitude_;
  QLineEdit* owmLongitude_;
  QLineEdit* owmServer_;
  QSpinBox* owmInterval_;
  QLabel* owmStatus_;
};

}  // namespace kestrova::publish
