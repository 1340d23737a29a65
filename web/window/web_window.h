// The window "Web server" under Options: whether the station serves its
// page, on which address and port, and the folder the page is exported to,
// with the server's and the export's status. Its controls are a view of a
// WebSettings value: LoadSettings fills them, Settings() reads them back.
// Settings the server cannot use (an address that is not an IP address, a
// port out of range, a relative folder) are refused with a message and never
// leave the window.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <functional>

#include "platform/dialogs/window_seams.h"
#include "web/server_status.h"
#include "web/web_settings.h"

namespace kestrova::web {

// The message for a refused value; empty for WebProblem::None.
QString WebProblemText(WebProblem problem);

class WebWindow : public QDialog {
  Q_OBJECT
 public:
  explicit WebWindow(QWidget* parent = nullptr, platform::WindowSeams seams = {});

  void LoadSettings(const WebSettings& settings);
  // What the controls hold, as settings (not validated).
  WebSettings Settings() const;
  // The first problem of Settings(), shown in a message box; true when none.
  bool CheckSettings();

  void ShowServerStatus(const ServerStatus& status);
  void ShowExportStatus(const ExportStatus& status);

  // Called when the window closes with settings the server can use.
  std::function<void(const WebSettings&)> SettingsAccepted = [](const WebSettings&) {};

  QCheckBox* CheckBox1;  // Enabled
  QLabel* Label1;
  QLineEdit* EditAddress;
  QLabel* Label2;
  QLineEdit* EditPort;
  QLabel* Label3;
  QLineEdit* EditFolder;
  QLabel* Label4;  // what an empty folder means
  QCheckBox* CheckBox2;  // FtpUpload
  QLabel* Label5;
  QLabel* ServerPanel;
  QLabel* Label6;
  QLabel* ExportPanel;

 public slots:
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  platform::WindowSeams seams_;
  ServerStatus serverStatus_;
  ExportStatus exportStatus_;
};

}  // namespace kestrova::web
