// The window "Archive" under Options: where the station keeps every
// measurement (a SQLite file on this computer, or a PostgreSQL server that
// stations share), the login for the server, the name the station's rows go
// under, and the archive's status. Its controls are a view of an
// ArchiveSettings value: LoadSettings fills them, Settings() reads them back.
// Settings that cannot be written or used (a port out of range, a host name
// with blanks, a name with a line break) are refused with a message and never
// leave the window. The password is shown as stars.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <functional>

#include "archive/archive_settings.h"
#include "archive/archive_status.h"
#include "platform/dialogs/window_seams.h"

namespace kestrova::archive {

class ArchiveWindow : public QDialog {
  Q_OBJECT
 public:
  explicit ArchiveWindow(QWidget* parent = nullptr, platform::WindowSeams seams = {});

  void LoadSettings(const ArchiveSettings& settings);
  // What the controls hold, as settings (not validated).
  ArchiveSettings Settings() const;
  // The first problem of Settings(), shown in a message box; true when none.
  bool CheckSettings();

  // The SQLite file the station uses, and the name its rows go under now
  // (empty: not known yet).
  void ShowArchive(const QString& sqlitePath, const QString& identity);
  void ShowStatus(const ArchiveStatus& status);
  // Applies the current language to the controls.
  void ApplyLanguage();

  // Called with the settings as the user changes them (each change takes
  // effect at once) and as the window closes (however it closes: the close
  // button, Esc), whenever they can be used.
  std::function<void(const ArchiveSettings&)> SettingsAccepted = [](const ArchiveSettings&) {};

 public slots:
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The server's fields are for PostgreSQL, the file for SQLite.
  void FollowBackend();
  // A change the user made: taken when it can be used.
  void TakeIfUsable();

  platform::WindowSeams seams_;
  ArchiveStatus status_;
  QString identity_;
  // The controls; each comment is the object name.
  QLabel* backendLabel_;      // Label0
  QComboBox* backendCombo_;   // ComboBox1, Backend
  QLabel* fileLabel_;         // Label1
  QLabel* filePanel_;         // FilePanel
  QLabel* hostLabel_;         // Label2
  QLineEdit* hostEdit_;       // EditHost
  QLabel* portLabel_;         // Label3
  QLineEdit* portEdit_;       // EditPort
  QLabel* databaseLabel_;     // Label4
  QLineEdit* databaseEdit_;   // EditDatabase
  QLabel* userLabel_;         // Label5
  QLineEdit* userEdit_;       // EditUser
  QLabel* passwordLabel_;     // Label6
  QLineEdit* passwordEdit_;   // EditPassword
  QCheckBox* tlsBox_;         // CheckBox1, TLS
  QLabel* stationLabel_;      // Label7
  QLineEdit* stationEdit_;    // EditStation
  QLabel* stationHintLabel_;  // Label8, what an empty name means
  QLabel* identityLabel_;     // Label9
  QLabel* identityPanel_;     // IdentityPanel
  QLabel* statusLabel_;       // Label10
  QLabel* statusPanel_;       // StatusPanel
};

}  // namespace kestrova::archive
