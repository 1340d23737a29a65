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

  // Called with the settings as the user changes them (each change takes
  // effect at once: a box ticked serves the page now) and as the window
  // closes (however it closes: the close button, Esc), whenever the server
  // can use them.
  std::function<void(const WebSettings&)> SettingsAccepted = [](const WebSettings&) {};
  // A change the user made: taken when the server can use it.
  void TakeIfUsable();

 public slots:
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  platform::WindowSeams seams_;
  ServerStatus serverStatus_;
  ExportStatus exportStatus_;
  // The controls; each comment is the object name.
  QCheckBox* enabledBox_;    // CheckBox1, Enabled
  QLabel* addressLabel_;     // Label1
  QLineEdit* addressEdit_;   // EditAddress
  QLabel* portLabel_;        // Label2
  QLineEdit* portEdit_;      // EditPort
  QLabel* folderLabel_;      // Label3
  QLineEdit* folderEdit_;    // EditFolder
  QLabel* folderHintLabel_;  // Label4, what an empty folder means
  QCheckBox* ftpUploadBox_;  // CheckBox2, FtpUpload
  QLabel* serverLabel_;      // Label5
  QLabel* serverPanel_;      // ServerPanel
  QLabel* exportLabel_;      // Label6
  QLabel* exportPanel_;      // ExportPanel
};

}  // namespace kestrova::web
