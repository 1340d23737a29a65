// The window "MQTT": broker, login, topic prefix, when to publish and
// discovery, with a Test button and a status line. Its controls are a view of
// an MqttSettings value: LoadSettings fills them, Settings() reads them back,
// and nothing else reads a control. Settings that cannot be sent (a host with
// blanks or line breaks, a port out of range, a topic prefix with "+", "#" or
// a leading "/") are refused with a message and never leave the window.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <memory>

#include "platform/dialogs/window_seams.h"
#include "publish/mqtt/mqtt_publisher.h"
#include "publish/mqtt/mqtt_settings.h"

class QTimer;

namespace kestrova::publish {

// The status line's text for a publisher's status; `broker` is "host:port".
QString MqttStatusText(const MqttStatus& status, const QString& broker);
// The message for a refused value; empty for MqttProblem::None.
QString MqttProblemText(MqttProblem problem);

class MqttWindow : public QDialog {
  Q_OBJECT
 public:
  explicit MqttWindow(QWidget* parent = nullptr, platform::WindowSeams seams = {});
  ~MqttWindow() override;

  void LoadSettings(const MqttSettings& settings);
  // What the controls hold, as settings (not validated).
  MqttSettings Settings() const;
  // The first problem of Settings(), shown in a message box; true when none.
  bool CheckSettings();

  // The Test button: connects with the settings shown, publishes one message
  // on <prefix>/test and reports in the status line. Never waits.
  void Button1Click();
  // Shows the station publisher's status while no test runs.
  void ShowStatus(const MqttStatus& status);

  // Called with the settings as the user changes them (each change takes
  // effect at once) and as the window closes (however it closes: the close
  // button, Esc), whenever they can be sent.
  std::function<void(const MqttSettings&)> SettingsAccepted = [](const MqttSettings&) {};
  // A change the user made: taken when it can be sent.
  void TakeIfUsable();

 public slots:
  void done(int result) override;

 private:
  platform::WindowSeams seams_;
  void EndTest();
  QString Broker(const MqttSettings& s) const;

  std::unique_ptr<MqttPublisher> tester_;
  QTimer* testTimer_;
  int testTimeoutMs_ = 10000;
  QString testBroker_;
  QString testTopic_;
  // The controls; each comment is the object name.
  QCheckBox* enabledBox_;     // CheckBox1, Enabled
  QLabel* hostLabel_;         // Label1
  QLineEdit* hostEdit_;       // EditHost
  QLabel* portLabel_;         // Label2
  QLineEdit* portEdit_;       // EditPort
  QCheckBox* tlsBox_;         // CheckBox2, UseTLS
  QLabel* userLabel_;         // Label3
  QLineEdit* userEdit_;       // EditUser
  QLabel* passwordLabel_;     // Label4
  QLineEdit* passwordEdit_;   // EditPassword
  QLabel* prefixLabel_;       // Label5
  QLineEdit* prefixEdit_;     // EditPrefix
  QLabel* intervalLabel_;     // Label6
  QComboBox* intervalCombo_;  // ComboBox1, PublishInterval + 1
  QCheckBox* discoveryBox_;   // CheckBox3, Discovery
  QPushButton* testButton_;   // Button1, Test
  QLabel* statusLabel_;       // Label7
  QLabel* statusPanel_;       // StatusPanel
};

}  // namespace kestrova::publish
