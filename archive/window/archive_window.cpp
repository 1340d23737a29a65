#include "archive/window/archive_window.h"

#include <QFrame>
#include <QGridLayout>
#include <QVBoxLayout>

#include "language/language.h"
#include "language/widgets/window_texts.h"
#include "platform/widgets/follow_changes.h"
#include "platform/widgets/password_edit.h"
#include "platform/widgets/window_parts.h"

namespace kestrova::archive {
namespace {

using language::TextId;
using language::Tr;
using platform::widgets::Named;

constexpr char16_t kWindowName[] = u"ArchiveWindow";

QLineEdit* Edit(QWidget* parent, const char* name) {
  auto* e = Named(new QLineEdit(parent), name);
  e->setStyleSheet(platform::widgets::kFieldStyle);
  return e;
}

QLabel* Panel(QWidget* parent, const char* name) {
  auto* panel = Named(new QLabel(parent), name);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setMinimumWidth(380);
  panel->setWordWrap(true);
  panel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return panel;
}

}  // namespace

ArchiveWindow::ArchiveWindow(QWidget* parent, platform::WindowSeams seams) : QDialog(parent), seams_(std::move(seams)) {
  setObjectName(QString::fromUtf16(kWindowName));
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  auto* panel = Named(new QFrame(this), "ArchivePanel");
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Sunken);

  backendLabel_ = Named(new QLabel(panel), "Label0");
  backendCombo_ = Named(new QComboBox(panel), "ComboBox1");
  platform::widgets::ShowAsField(*backendCombo_);
  backendCombo_->addItems(language::BuiltInItemTexts(kWindowName, u"ComboBox1"));
  fileLabel_ = Named(new QLabel(panel), "Label1");
  filePanel_ = Panel(panel, "FilePanel");
  hostLabel_ = Named(new QLabel(panel), "Label2");
  hostEdit_ = Edit(panel, "EditHost");
  portLabel_ = Named(new QLabel(panel), "Label3");
  portEdit_ = Edit(panel, "EditPort");
  databaseLabel_ = Named(new QLabel(panel), "Label4");
  databaseEdit_ = Edit(panel, "EditDatabase");
  userLabel_ = Named(new QLabel(panel), "Label5");
  userEdit_ = Edit(panel, "EditUser");
  passwordLabel_ = Named(new QLabel(panel), "Label6");
  passwordEdit_ = Edit(panel, "EditPassword");
  platform::widgets::ShowPasswordAsStars(*passwordEdit_);
  tlsBox_ = Named(new QCheckBox(panel), "CheckBox1");
  stationLabel_ = Named(new QLabel(panel), "Label7");
  stationEdit_ = Edit(panel, "EditStation");
  stationHintLabel_ = Named(new QLabel(panel), "Label8");
  identityLabel_ = Named(new QLabel(panel), "Label9");
  identityPanel_ = Panel(panel, "IdentityPanel");
  statusLabel_ = Named(new QLabel(panel), "Label10");
  statusPanel_ = Panel(panel, "StatusPanel");

  auto* g = new QGridLayout(panel);
  int row = 0;
  g->addWidget(backendLabel_, row, 0);
  g->addWidget(backendCombo_, row++, 1);
  g->addWidget(fileLabel_, row, 0);
  g->addWidget(filePanel_, row++, 1);
  for (auto [label, edit] : {std::pair<QWidget*, QWidget*>{hostLabel_, hostEdit_},
                             {portLabel_, portEdit_},
                             {databaseLabel_, databaseEdit_},
                             {userLabel_, userEdit_},
                             {passwordLabel_, passwordEdit_}}) {
    g->addWidget(label, row, 0);
    g->addWidget(edit, row++, 1);
  }
  g->addWidget(tlsBox_, row++, 1);
  g->addWidget(stationLabel_, row, 0);
  g->addWidget(stationEdit_, row++, 1);
  g->addWidget(stationHintLabel_, row++, 1);
  g->addWidget(identityLabel_, row, 0);
  g->addWidget(identityPanel_, row++, 1);
  g->addWidget(statusLabel_, row, 0);
  g->addWidget(statusPanel_, row++, 1);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(panel);
  outer->setSizeConstraint(QLayout::SetFixedSize);

  language::ApplyBuiltInWindowTexts(this, kWindowName);
  connect(backendCombo_, &QComboBox::currentIndexChanged, this, &ArchiveWindow::FollowBackend);
  platform::widgets::FollowUserChanges(this, [this] { TakeIfUsable(); });
  LoadSettings(ArchiveSettings{});
  ShowStatus({});
}

void ArchiveWindow::LoadSettings(const ArchiveSettings& s) {
  backendCombo_->setCurrentIndex(s.backend == Backend::Postgresql ? 1 : 0);
  hostEdit_->setText(s.host);
  portEdit_->setText(QString::number(s.port));
  databaseEdit_->setText(s.database);
  userEdit_->setText(s.user);
  passwordEdit_->setText(s.password);
  tlsBox_->setChecked(s.tls);
  stationEdit_->setText(s.stationName);
  FollowBackend();
}

ArchiveSettings ArchiveWindow::Settings() const {
  ArchiveSettings s;
  s.backend = backendCombo_->currentIndex() == 1 ? Backend::Postgresql : Backend::Sqlite;
  s.host = hostEdit_->text().trimmed();
  bool ok = false;
  s.port = portEdit_->text().trimmed().toInt(&ok);
  if (!ok) s.port = 0;  // refused as out of range
  s.database = databaseEdit_->text().trimmed();
  if (s.database.isEmpty()) s.database = ArchiveSettings{}.database;
  s.user = userEdit_->text().trimmed();
  s.password = passwordEdit_->text();
  s.tls = tlsBox_->isChecked();
  s.stationName = stationEdit_->text().trimmed();
  return s;
}

bool ArchiveWindow::CheckSettings() {
  const ArchiveSettingsProblem problem = ValidateArchiveSettings(Settings());
  if (problem == ArchiveSettingsProblem::None) return true;
  seams_.Ask().MessageBox(this, ArchiveSettingsProblemText(problem), Tr(TextId::ArchiveWindow_InvalidCaption),
                          platform::MessageIcon::Error);
  return false;
}

void ArchiveWindow::ShowArchive(const QString& sqlitePath, const QString& identity) {
  filePanel_->setText(sqlitePath);
  identity_ = identity;
  identityPanel_->setText(identity.isEmpty() ? Tr(TextId::ArchiveWindow_NoIdentityStatus) : identity);
}

void ArchiveWindow::ShowStatus(const ArchiveStatus& status) {
  status_ = status;
  statusPanel_->setText(StatusText(status));
}

void ArchiveWindow::ApplyLanguage() {
  if (const auto language = language::KnownLanguage(language::CurrentLanguage()))
    language::ApplyWindowTexts(this, kWindowName, *language);
  // The texts picked when shown follow as well.
  ShowArchive(filePanel_->text(), identity_);
  ShowStatus(status_);
}

void ArchiveWindow::FollowBackend() {
  const bool server = backendCombo_->currentIndex() == 1;
  for (QWidget* w :
       std::initializer_list<QWidget*>{hostLabel_, hostEdit_, portLabel_, portEdit_, databaseLabel_, databaseEdit_,
                                       userLabel_, userEdit_, passwordLabel_, passwordEdit_, tlsBox_})
    w->setEnabled(server);
  fileLabel_->setEnabled(!server);
  filePanel_->setEnabled(!server);
}

void ArchiveWindow::showEvent(QShowEvent* event) {
  ApplyLanguage();
  QDialog::showEvent(event);
}

void ArchiveWindow::TakeIfUsable() {
  if (ValidateArchiveSettings(Settings()) == ArchiveSettingsProblem::None) SettingsAccepted(Settings());
}

void ArchiveWindow::done(int result) {
  if (!CheckSettings()) return;  // stays open until the values can be used
  SettingsAccepted(Settings());
  QDialog::done(result);
}

}  // namespace kestrova::archive
