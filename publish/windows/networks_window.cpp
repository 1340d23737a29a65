#include "publish/windows/networks_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "language/language.h"
#include "language/widgets/window_texts.h"
#include "platform/widgets/password_edit.h"
#include "platform/widgets/window_parts.h"
#include "publish/networks/pwsweather.h"
#include "publish/networks/windy.h"
#include "publish/networks/wow.h"

namespace kestrova::publish {
namespace {

using language::TextId;
using platform::widgets::Named;

QLineEdit* Edit(QWidget* parent, const QString& name, bool secret = false) {
  auto* e = Named(new QLineEdit(parent), name.toLatin1().constData());
  e->setStyleSheet(platform::widgets::kFieldStyle);
  e->setMinimumWidth(260);
  if (secret) platform::widgets::ShowPasswordAsStars(*e);
  return e;
}

QLabel* Label(QWidget* parent, const QString& name) { return Named(new QLabel(parent), name.toLatin1().constData()); }

QSpinBox* Minutes(QWidget* parent, const QString& name, const NetworkInfo& info) {
  auto* spin = Named(new QSpinBox(parent), name.toLatin1().constData());
  spin->setRange(info.minIntervalMinutes, info.maxIntervalMinutes);
  spin->setStyleSheet(platform::widgets::kFieldStyle);
  return spin;
}

QLabel* StatusPanel(QWidget* parent, const QString& name) {
  auto* status = Label(parent, name);
  status->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  status->setWordWrap(true);
  status->setMinimumWidth(260);
  return status;
}

void SetText(QLineEdit* edit, const QString& text) {
  if (edit->text() != text) edit->setText(text);
}

// A degrees field keeps what is typed while it means the same value.
void SetDegrees(QLineEdit* edit, std::optional<double> degrees, double limit) {
  if (DegreesFromText(edit->text(), limit) != degrees) edit->setText(DegreesText(degrees));
}

void AddRow(QGridLayout* grid, int& row, QWidget* label, QWidget* field) {
  grid->addWidget(label, row, 0);
  grid->addWidget(field, row++, 1);
}

}  // namespace

NetworksWindow::NetworksWindow(settings::SettingsModel& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
  setObjectName("NetworksWindow");
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  pages_ = Named(new QTabWidget(this), "NetworkPages");
  pages_->addTab(BuildCwopPage(), QString());
  pages_->addTab(BuildAccountPage(wow_, "Wow", kWowSection, kWowInfo), QString());
  pages_->addTab(BuildAccountPage(pws_, "Pws", kPwsweatherSection, kPwsweatherInfo), QString());
  pages_->addTab(BuildAccountPage(windy_, "Windy", kWindySection, kWindyInfo), QString());
  pages_->addTab(BuildOpenWeatherMapPage(), QString());
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(pages_);
  outer->setSizeConstraint(QLayout::SetFixedSize);
  language::ApplyBuiltInWindowTexts(this, u"NetworksWindow");
  // Another part of the program may change a section (OpenWeatherMap's
  // station ID after the registration): an open window follows.
  connect(&settings_, &settings::SettingsModel::changed, this, [this] {
    if (isVisible() && !changing_) Fill();
  });
  connect(&settings_, &settings::SettingsModel::loaded, this, &NetworksWindow::Fill);
  Fill();
}

QWidget* NetworksWindow::BuildCwopPage() {
  auto* page = Named(new QWidget, "TabSheetCwop");
  auto* grid = new QGridLayout(page);
  int row = 0;
  cwopEnabled_ = Named(new QCheckBox(page), "CwopEnabled");
  grid->addWidget(cwopEnabled_, row++, 0, 1, 2);
  cwopId_ = Edit(page, "CwopId");
  AddRow(grid, row, Label(page, "CwopIdLabel"), cwopId_);
  cwopPasscode_ = Edit(page, "CwopPasscode");
  AddRow(grid, row, Label(page, "CwopPasscodeLabel"), cwopPasscode_);
  cwopLatitude_ = Edit(page, "CwopLatitude");
  AddRow(grid, row, Label(page, "CwopLatitudeLabel"), cwopLatitude_);
  cwopLongitude_ = Edit(page, "CwopLongitude");
  AddRow(grid, row, Label(page, "CwopLongitudeLabel"), cwopLongitude_);
  cwopServer_ = Edit(page, "CwopServer");
  AddRow(grid, row, Label(page, "CwopServerLabel"), cwopServer_);
  cwopInterval_ = Minutes(page, "CwopInterval", kCwopInfo);
  AddRow(grid, row, Label(page, "CwopIntervalLabel"), cwopInterval_);
  auto* note = Label(page, "CwopNote");
  note->setWordWrap(true);
  grid->addWidget(note, row++, 0, 1, 2);
  cwopStatus_ = StatusPanel(page, "CwopStatus");
  AddRow(grid, row, Label(page, "CwopStatusLabel"), cwopStatus_);

  connect(cwopEnabled_, &QCheckBox::toggled, this,
          [this](bool on) { ChangeCwop([on](CwopSettings& s) { s.enabled = on; }); });
  connect(cwopId_, &QLineEdit::textChanged, this,
          [this](const QString& t) { ChangeCwop([t](CwopSettings& s) { s.stationId = t.trimmed(); }); });
  connect(cwopPasscode_, &QLineEdit::textChanged, this, [this](const QString& t) {
    bool ok = false;
    const int passcode = t.trimmed().toInt(&ok);
    if (ok && passcode >= -1 && passcode <= 32767) ChangeCwop([passcode](CwopSettings& s) { s.passcode = passcode; });
  });
  connect(cwopLatitude_, &QLineEdit::textChanged, this,
          [this](const QString& t) { ChangeCwop([t](CwopSettings& s) { s.latitude = DegreesFromText(t, 90); }); });
  connect(cwopLongitude_, &QLineEdit::textChanged, this,
          [this](const QString& t) { ChangeCwop([t](CwopSettings& s) { s.longitude = DegreesFromText(t, 180); }); });
  connect(cwopServer_, &QLineEdit::textChanged, this,
          [this](const QString& t) { ChangeCwop([t](CwopSettings& s) { s.servers = t.trimmed(); }); });
  connect(cwopInterval_, &QSpinBox::valueChanged, this,
          [this](int minutes) { ChangeCwop([minutes](CwopSettings& s) { s.intervalMinutes = minutes; }); });
  return page;
}

QWidget* NetworksWindow::BuildAccountPage(AccountPage& p, const char* prefix,
                                          const settings::SectionType<NetworkAccount>& type, const NetworkInfo& info) {
  const QString name = QString::fromLatin1(prefix);
  auto* page = Named(new QWidget, ("TabSheet" + name).toLatin1().constData());
  auto* grid = new QGridLayout(page);
  int row = 0;
  p.type = &type;
  p.info = &info;
  p.enabled = Named(new QCheckBox(page), (name + "Enabled").toLatin1().constData());
  grid->addWidget(p.enabled, row++, 0, 1, 2);
  p.id = Edit(page, name + "Id");
  AddRow(grid, row, Label(page, name + "IdLabel"), p.id);
  p.secret = Edit(page, name + "Key", true);
  AddRow(grid, row, Label(page, name + "KeyLabel"), p.secret);
  p.server = Edit(page, name + "Server");
  AddRow(grid, row, Label(page, name + "ServerLabel"), p.server);
  if (&type == &kWowSection) {
    // The two WOWs take the same request, each at its own address.
    auto* choices = new QHBoxLayout;
    for (auto [button, server] : {std::pair{"WowUkButton", kWowServer}, std::pair{"WowBeButton", kWowBelgiumServer}}) {
      auto* b = Named(new QPushButton(page), button);
      connect(b, &QPushButton::clicked, this,
              [edit = p.server, server] { edit->setText(QString::fromLatin1(server)); });
      choices->addWidget(b);
    }
    choices->addStretch();
    grid->addLayout(choices, row++, 1);
  }
  p.interval = Minutes(page, name + "Interval", info);
  AddRow(grid, row, Label(page, name + "IntervalLabel"), p.interval);
  p.status = StatusPanel(page, name + "Status");
  AddRow(grid, row, Label(page, name + "StatusLabel"), p.status);

  const AccountPage* at = &p;
  connect(p.enabled, &QCheckBox::toggled, this,
          [this, at](bool on) { ChangeAccount(*at, [on](NetworkAccount& a) { a.enabled = on; }); });
  connect(p.id, &QLineEdit::textChanged, this,
          [this, at](const QString& t) { ChangeAccount(*at, [t](NetworkAccount& a) { a.id = t.trimmed(); }); });
  connect(p.secret, &QLineEdit::textChanged, this,
          [this, at](const QString& t) { ChangeAccount(*at, [t](NetworkAccount& a) { a.secret = t; }); });
  connect(p.server, &QLineEdit::textChanged, this,
          [this, at](const QString& t) { ChangeAccount(*at, [t](NetworkAccount& a) { a.server = t.trimmed(); }); });
  connect(p.interval, &QSpinBox::valueChanged, this, [this, at](int minutes) {
    ChangeAccount(*at, [minutes](NetworkAccount& a) { a.intervalMinutes = minutes; });
  });
  return page;
}

QWidget* NetworksWindow::BuildOpenWeatherMapPage() {
  auto* page = Named(new QWidget, "TabSheetOwm");
  auto* grid = new QGridLayout(page);
  int row = 0;
  owmEnabled_ = Named(new QCheckBox(page), "OwmEnabled");
  grid->addWidget(owmEnabled_, row++, 0, 1, 2);
  owmKey_ = Edit(page, "OwmKey", true);
  AddRow(grid, row, Label(page, "OwmKeyLabel"), owmKey_);
  owmId_ = Edit(page, "OwmId");
  AddRow(grid, row, Label(page, "OwmIdLabel"), owmId_);
  owmExternal_ = Edit(page, "OwmExternal");
  AddRow(grid, row, Label(page, "OwmExternalLabel"), owmExternal_);
  owmName_ = Edit(page, "OwmName");
  AddRow(grid, row, Label(page, "OwmNameLabel"), owmName_);
  owmLatitude_ = Edit(page, "OwmLatitude");
  AddRow(grid, row, Label(page, "OwmLatitudeLabel"), owmLatitude_);
  owmLongitude_ = Edit(page, "OwmLongitude");
  AddRow(grid, row, Label(page, "OwmLongitudeLabel"), owmLongitude_);
  owmServer_ = Edit(page, "OwmServer");
  AddRow(grid, row, Label(page, "OwmServerLabel"), owmServer_);
  owmInterval_ = Minutes(page, "OwmInterval", kOpenWeatherMapInfo);
  AddRow(grid, row, Label(page, "OwmIntervalLabel"), owmInterval_);
  owmStatus_ = StatusPanel(page, "OwmStatus");
  AddRow(grid, row, Label(page, "OwmStatusLabel"), owmStatus_);

  using S = OpenWeatherMapSettings;
  connect(owmEnabled_, &QCheckBox::toggled, this,
          [this](bool on) { ChangeOpenWeatherMap([on](S& s) { s.enabled = on; }); });
  connect(owmKey_, &QLineEdit::textChanged, this,
          [this](const QString& t) { ChangeOpenWeatherMap([t](S& s) { s.apiKey = t; }); });
  connect(owmId_, &QLineEdit::textChanged, this,
          [this](const QString& t) { ChangeOpenWeatherMap([t](S& s) { s.stationId = t.trimmed(); }); });
  connect(owmExternal_, &QLineEdit::textChanged, this,
          [this](const QString& t) { ChangeOpenWeatherMap([t](S& s) { s.externalId = t.trimmed(); }); });
  connect(owmName_, &QLineEdit::textChanged, this,
          [this](const QString& t) { ChangeOpenWeatherMap([t](S& s) { s.stationName = t.trimmed(); }); });
  connect(owmLatitude_, &QLineEdit::textChanged, this,
          [this](const QString& t) { ChangeOpenWeatherMap([t](S& s) { s.latitude = DegreesFromText(t, 90); }); });
  connect(owmLongitude_, &QLineEdit::textChanged, this,
          [this](const QString& t) { ChangeOpenWeatherMap([t](S& s) { s.longitude = DegreesFromText(t, 180); }); });
  connect(owmServer_, &QLineEdit::textChanged, this,
          [this](const QString& t) { ChangeOpenWeatherMap([t](S& s) { s.server = t.trimmed(); }); });
  connect(owmInterval_, &QSpinBox::valueChanged, this,
          [this](int minutes) { ChangeOpenWeatherMap([minutes](S& s) { s.intervalMinutes = minutes; }); });
  return page;
}

void NetworksWindow::ChangeCwop(const std::function<void(CwopSettings&)>& change) {
  ChangeSection(kCwopSection, kCwopInfo, change);
}

void NetworksWindow::ChangeOpenWeatherMap(const std::function<void(OpenWeatherMapSettings&)>& change) {
  ChangeSection(kOpenWeatherMapSection, kOpenWeatherMapInfo, change);
}

void NetworksWindow::ChangeAccount(const AccountPage& page, const std::function<void(NetworkAccount&)>& change) {
  ChangeSection(*page.type, *page.info, change);
}

void NetworksWindow::Fill() {
  filling_ = true;
  const CwopSettings& c = settings_.Section(kCwopSection);
  cwopEnabled_->setChecked(c.enabled);
  SetText(cwopId_, c.stationId);
  if (cwopPasscode_->text().trimmed() != QString::number(c.passcode))
    cwopPasscode_->setText(QString::number(c.passcode));
  SetDegrees(cwopLatitude_, c.latitude, 90);
  SetDegrees(cwopLongitude_, c.longitude, 180);
  SetText(cwopServer_, c.servers);
  cwopInterval_->setValue(IntervalWithin(kCwopInfo, c.intervalMinutes));
  for (AccountPage* p : {&wow_, &pws_, &windy_}) {
    const NetworkAccount& a = settings_.Section(*p->type);
    p->enabled->setChecked(a.enabled);
    SetText(p->id, a.id);
    SetText(p->secret, a.secret);
    SetText(p->server, a.server);
    p->interval->setValue(IntervalWithin(*p->info, a.intervalMinutes));
  }
  const OpenWeatherMapSettings& o = settings_.Section(kOpenWeatherMapSection);
  owmEnabled_->setChecked(o.enabled);
  SetText(owmKey_, o.apiKey);
  SetText(owmId_, o.stationId);
  SetText(owmExternal_, o.externalId);
  SetText(owmName_, o.stationName);
  SetDegrees(owmLatitude_, o.latitude, 90);
  SetDegrees(owmLongitude_, o.longitude, 180);
  SetText(owmServer_, o.server);
  owmInterval_->setValue(IntervalWithin(kOpenWeatherMapInfo, o.intervalMinutes));
  filling_ = false;
  for (const NetworkInfo* info : {&kCwopInfo, &kWowInfo, &kPwsweatherInfo, &kWindyInfo, &kOpenWeatherMapInfo})
    ShowStatus(QString::fromLatin1(info->key));
}

void NetworksWindow::ShowServerOrStatus(QLabel* status, const QString& key, const QString& server) {
  if (CheckedServer(server).isEmpty()) {
    status->setText(language::Tr(TextId::NetworksWindow_ServerRefusedReason));
    return;
  }
  const QString text = StatusOf(key);
  status->setText(text.isEmpty() ? language::Tr(TextId::NetworksWindow_NoReportStatus) : text);
}

void NetworksWindow::ShowStatus(const QString& key) {
  if (key == QLatin1String(kCwopInfo.key)) {
    const CwopSettings& c = settings_.Section(kCwopSection);
    if (!c.enabled) return cwopStatus_->setText(language::Tr(TextId::NetworksWindow_OffStatus));
    if (CwopServerList(c.servers).isEmpty())
      return cwopStatus_->setText(language::Tr(TextId::NetworksWindow_ServerRefusedReason));
    const QString text = StatusOf(key);
    return cwopStatus_->setText(text.isEmpty() ? language::Tr(TextId::NetworksWindow_NoReportStatus) : text);
  }
  if (key == QLatin1String(kOpenWeatherMapInfo.key)) {
    const OpenWeatherMapSettings& o = settings_.Section(kOpenWeatherMapSection);
    if (!o.enabled) return owmStatus_->setText(language::Tr(TextId::NetworksWindow_OffStatus));
    return ShowServerOrStatus(owmStatus_, key, o.server);
  }
  for (AccountPage* p : {&wow_, &pws_, &windy_}) {
    if (key != QLatin1String(p->info->key)) continue;
    const NetworkAccount& a = settings_.Section(*p->type);
    if (!a.enabled) return p->status->setText(language::Tr(TextId::NetworksWindow_OffStatus));
    return ShowServerOrStatus(p->status, key, a.server);
  }
}

void NetworksWindow::showEvent(QShowEvent* event) {
  language::ApplyWindowTexts(this, u"NetworksWindow", language::LanguageOf(language::CurrentLanguage()));
  Fill();
  QDialog::showEvent(event);
}

}  // namespace kestrova::publish
