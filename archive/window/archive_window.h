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

enum class ArchiveSettingsProblem { None, PortOutOfRange, HostInvalid, NameInvalid };

// The first problem of `settings`.
ArchiveSettingsProblem ValidateArchiveSettings(const ArchiveSettings& settings);
// The message for a refused value; empty for None.
QString ArchiveSettingsProblemText(ArchiveSettingsProblem problem);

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

  // Called when the window closes with settings that can be used.
  std::function<void(const ArchiveSettings&)> SettingsAccepted = [](const ArchiveSettings&) {};

  QLabel* Label0;
  QComboBox* ComboBox1;  // Backend
  QLabel* Label1;
  QLabel* FilePanel;
  QLabel* Label2;
  QLineEdit* EditHost;
  QLabel* Label3;
  QLineEdit* EditPort;
  QLabel* Label4;
  QLineEdit* EditDatabase;
  QLabel* Label5;
  QLineEdit* EditUser;
  QLabel* Label6;
  QLineEdit* EditPassword;
  QCheckBox* CheckBox1;  // TLS
  QLabel* Label7;
  QLineEdit* EditStation;
  QLabel* Label8;  // what an empty name means
  QLabel* Label9;
  QLabel* IdentityPanel;
  QLabel* Label10;
  QLabel* StatusPanel;

 public slots:
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The server's fields are for PostgreSQL, the file for SQLite.
  void FollowBackend();

  platform::WindowSeams seams_;
  ArchiveStatus status_;
  QString identity_;
};

}  // namespace kestrova::archive
