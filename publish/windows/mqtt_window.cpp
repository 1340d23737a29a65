#include "publish/windows/mqtt_window.h"

#include <QFrame>
#include <QGridLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "language/language.h"
#include "language/widgets/window_texts.h"
#include "platform/dialogs/dialogs.h"
#include "platform/widgets/follow_changes.h"
#include "platform/widgets/window_parts.h"

namespace kestrova::publish {
namespace {
using language::TextId;
using language::Tr;

QLineEdit* Edit(QWidget* parent, const char* name) {
  auto* e = platform::widgets::Named(new QLineEdit(parent), name);
  e->setStyleSheet(platform::widgets::kFieldStyle);
  return e;
}

// Our own words for why; the library's (English) text only where we have
// none, or its number when it gave no text.
QString MqttCauseText(const MqttStatus& s) {
  using C = MqttStatus::Cause;
  switch (s.cause) {
    case C::ProtocolVersion: return Tr(TextId::MqttWindow_ProtocolVersionCause);
    case C::ClientId: return Tr(TextId::MqttWindow_ClientIdCause);
    case C::BrokerUnavailable: return Tr(TextId::MqttWindow_BrokerUnavailableCause);
    case C::HostNotFound: return Tr(TextId::MqttWindow_HostNotFoundCause);
    case C::ConnectionRefused: return Tr(TextId::MqttWindow_ConnectionRefusedCause);
    case C::TimedOut: return Tr(TextId::MqttWindow_TimedOutCause);
    case C::NoRoute: return Tr(TextId::MqttWindow_NoRouteCause);
    case C::ConnectionLost: return Tr(TextId::MqttWindow_ConnectionLostCause);
    case C::ProtocolError: return Tr(TextId::MqttWindow_ProtocolErrorCause);
    case C::TooMuchData: return Tr(TextId::MqttWindow_TooMuchDataCause);
    case C::Certificates: return Tr(TextId::MqttWindow_CertificatesCause);
    case C::Handshake: return Tr(TextId::MqttWindow_HandshakeCause);
    case C::None:
    case C::Other: break;
  }
  return Tr(TextId::MqttWindow_OtherCause).arg(s.detail.isEmpty() ? QString::number(s.code) : s.detail);
}
}  // namespace

QString MqttStatusText(const MqttStatus& s, const QString& broker) {
  using K = MqttStatus::Kind;
  switch (s.kind) {
    case K::Off: return Tr(TextId::MqttWindow_OffStatus);
    case K::Connecting: return Tr(TextId::MqttWindow_ConnectingStatus).arg(broker);
    case K::Connected: return Tr(TextId::MqttWindow_ConnectedStatus).arg(broker);
    case K::AuthRefused: return Tr(TextId::MqttWindow_AuthRefusedStatus).arg(broker);
    case K::Refused: return Tr(TextId::MqttWindow_RefusedStatus).arg(broker, MqttCauseText(s));
    case K::TlsFailed: return Tr(TextId::MqttWindow_TlsFailedStatus).arg(broker, MqttCauseText(s));
    case K::TestSent: return Tr(TextId::MqttWindow_TestSentStatus).arg(broker);
    case K::Unreachable: {
      const QString text = Tr(TextId::MqttWindow_UnreachableStatus).arg(broker, MqttCauseText(s));
      return s.retrySeconds > 0 ? Tr(TextId::MqttWindow_RetryStatus).arg(text).arg(s.retrySeconds) : text;
    }
  }
  return {};
}

QString MqttProblemText(MqttProblem problem) {
  switch (problem) {
    case MqttProblem::None: return {};
    case MqttProblem::HostMissing: return Tr(TextId::MqttWindow_HostMissingMessage);
    case MqttProblem::HostInvalid: return Tr(TextId::MqttWindow_HostInvalidMessage);
    case MqttProblem::PortOutOfRange: return Tr(TextId::MqttWindow_PortMessage);
    case MqttProblem::PrefixInvalid: return Tr(TextId::MqttWindow_PrefixMessage);
    case MqttProblem::IntervalInvalid: return Tr(TextId::MqttWindow_IntervalMessage);
  }
  return {};
}

MqttWindow::MqttWindow(QWidget* parent, platform::WindowSeams seams) : QDialog(parent), seams_(std::move(seams)) {
  setObjectName("MqttWindow");
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  auto* panel = platform::widgets::Named(new QFrame(this), "Panel1");
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Sunken);

  enabledBox_ = platform::widgets::Named(new QCheckBox(panel), "CheckBox1");
  hostLabel_ = platform::widgets::Named(new QLabel(panel), "Label1");
  hostEdit_ = Edit(panel, "EditHost");
  portLabel_ = platform::widgets::Named(new QLabel(panel), "Label2");
  portEdit_ = Edit(panel, "EditPort");
  tlsBox_ = platform::widgets::Named(new QCheckBox(panel), "CheckBox2");
  userLabel_ = platform::widgets::Named(new QLabel(panel), "Label3");
  userEdit_ = Edit(panel, "EditUser");
  passwordLabel_ = platform::widgets::Named(new QLabel(panel), "Label4");
  passwordEdit_ = Edit(panel, "EditPassword");
  passwordEdit_->setEchoMode(QLineEdit::Password);
  prefixLabel_ = platform::widgets::Named(new QLabel(panel), "Label5");
  prefixEdit_ = Edit(panel, "EditPrefix");
  intervalLabel_ = platform::widgets::Named(new QLabel(panel), "Label6");
  intervalCombo_ = platform::widgets::Named(new QComboBox(panel), "ComboBox1");
  platform::widgets::ShowAsField(*intervalCombo_);
  intervalCombo_->addItems(language::BuiltInItemTexts(u"MqttWindow", u"ComboBox1"));
  discoveryBox_ = platform::widgets::Named(new QCheckBox(panel), "CheckBox3");
  testButton_ = platform::widgets::Named(new QPushButton(QStringLiteral("Test"), panel), "Button1");
  statusLabel_ = platform::widgets::Named(new QLabel(panel), "Label7");
  statusPanel_ = platform::widgets::Named(new QLabel(panel), "StatusPanel");
  statusPanel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  statusPanel_->setMinimumWidth(320);
  statusPanel_->setWordWrap(true);

  auto* g = new QGridLayout(panel);
  int row = 0;
  g->addWidget(enabledBox_, row++, 0, 1, 2);
  for (auto [label, edit] : {std::pair<QWidget*, QWidget*>{hostLabel_, hostEdit_}, {portLabel_, portEdit_}}) {
    g->addWidget(label, row, 0);
    g->addWidget(edit, row++, 1);
  }
  g->addWidget(tlsBox_, row++, 1);
  for (auto [label, edit] : {std::pair<QWidget*, QWidget*>{userLabel_, userEdit_},
                             {passwordLabel_, passwordEdit_},
                             {prefixLabel_, prefixEdit_},
                             {intervalLabel_, intervalCombo_}}) {
    g->addWidget(label, row, 0);
    g->addWidget(edit, row++, 1);
  }
  g->addWidget(discoveryBox_, row++, 0, 1, 2);
  g->addWidget(testButton_, row++, 1, Qt::AlignLeft);
  g->addWidget(statusLabel_, row, 0);
  g->addWidget(statusPanel_, row++, 1);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(panel);
  outer->setSizeConstraint(QLayout::SetFixedSize);

  language::ApplyBuiltInWindowTexts(this, u"MqttWindow");
  testTimer_ = new QTimer(this);
  testTimer_->setSingleShot(true);
  connect(testTimer_, &QTimer::timeout, this, [this] {
    statusPanel_->setText(Tr(TextId::MqttWindow_NoAnswerStatus).arg(testBroker_));
    EndTest();
  });
  connect(testButton_, &QPushButton::clicked, this, &MqttWindow::Button1Click);
  platform::widgets::FollowUserChanges(this, [this] { TakeIfUsable(); });
  LoadSettings(DefaultMqttSettings());
}

MqttWindow::~MqttWindow() = default;

void MqttWindow::LoadSettings(const MqttSettings& s) {
  enabledBox_->setChecked(s.enabled);
  hostEdit_->setText(s.host);
  portEdit_->setText(QString::number(s.port));
  tlsBox_->setChecked(s.useTls);
  userEdit_->setText(s.user);
  passwordEdit_->setText(s.password);
  prefixEdit_->setText(s.topicPrefix);
  intervalCombo_->setCurrentIndex(s.publishInterval + 1);
  discoveryBox_->setChecked(s.discovery);
}

MqttSettings MqttWindow::Settings() const {
  MqttSettings s;
  s.enabled = enabledBox_->isChecked();
  s.host = hostEdit_->text().trimmed();
  bool ok = false;
  s.port = portEdit_->text().trimmed().toInt(&ok);
  if (!ok) s.port = 0;  // refused as out of range
  s.useTls = tlsBox_->isChecked();
  s.user = userEdit_->text();
  s.password = passwordEdit_->text();
  s.topicPrefix = prefixEdit_->text().trimmed();
  s.publishInterval = intervalCombo_->currentIndex() - 1;
  s.discovery = discoveryBox_->isChecked();
  return s;
}

bool MqttWindow::CheckSettings() {
  const MqttProblem problem = ValidateMqttSettings(Settings());
  if (problem == MqttProblem::None) return true;
  seams_.Ask().MessageBox(this, MqttProblemText(problem), Tr(TextId::MqttWindow_InvalidCaption),
                          platform::MessageIcon::Error);
  return false;
}

QString MqttWindow::Broker(const MqttSettings& s) const {
  const QString host = s.host.contains(':') ? '[' + s.host + ']' : s.host;
  return host + ':' + QString::number(s.port);
}

void MqttWindow::Button1Click() {
  MqttSettings s = Settings();
  s.enabled = true;  // a test always needs a host
  if (const MqttProblem problem = ValidateMqttSettings(s); problem != MqttProblem::None) {
    statusPanel_->setText(MqttProblemText(problem));
    return;
  }
  EndTest();
  testBroker_ = Broker(s);
  tester_ = std::make_unique<MqttPublisher>(MqttPublisher::Mode::Test);
  connect(tester_.get(), &MqttPublisher::statusChanged, this, [this](const MqttStatus& status) {
    statusPanel_->setText(MqttStatusText(status, testBroker_));
    if (status.kind != MqttStatus::Kind::Connecting && status.kind != MqttStatus::Kind::Connected) {
      // Ended: the test message was published, or the attempt failed.
      QTimer::singleShot(0, this, &MqttWindow::EndTest);
    }
  });
  testButton_->setEnabled(false);
  testTimer_->start(testTimeoutMs_);
  tester_->Configure(s);
}

void MqttWindow::EndTest() {
  testTimer_->stop();
  if (tester_) {
    tester_->disconnect(this);
    tester_.reset();
  }
  testButton_->setEnabled(true);
}

void MqttWindow::ShowStatus(const MqttStatus& status) {
  if (tester_) return;
  statusPanel_->setText(MqttStatusText(status, Broker(Settings())));
}

void MqttWindow::TakeIfUsable() {
  if (ValidateMqttSettings(Settings()) == MqttProblem::None) SettingsAccepted(Settings());
}

void MqttWindow::done(int result) {
  if (!CheckSettings()) return;  // stays open until the values can be sent
  EndTest();
  SettingsAccepted(Settings());
  QDialog::done(result);
}

}  // namespace kestrova::publish
