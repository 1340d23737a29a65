#include "archive/window/archive_window.h"

#include <QFrame>
#include <QGridLayout>
#include <QVBoxLayout>

#include "language/language.h"
#include "language/widgets/window_texts.h"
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

bool HasLineBreak(const QString& text) {
  return text.contains(u'\n') || text.contains(u'\r') || text.contains(QChar(0));
}

}  // namespace

ArchiveSettingsProblem ValidateArchiveSettings(const ArchiveSettings& s) {
  if (s.port < 1 || s.port > 65535) return ArchiveSettingsProblem::PortOutOfRange;
  for (const QChar c : s.host) {
    if (c.isSpace() || c.category() == QChar::Other_Control) return ArchiveSettingsProblem::HostInvalid;
  }
  for (const QString* name : {&s.stationName, &s.database, &s.user, &s.password}) {
    if (HasLineBreak(*name)) return ArchiveSettingsProblem::NameInvalid;
  }
  return ArchiveSettingsProblem::None;
}

QString ArchiveSettingsProblemText(ArchiveSettingsProblem problem) {
  switch (problem) {
    case ArchiveSettingsProblem::None: return {};
    case ArchiveSettingsProblem::PortOutOfRange: return Tr(TextId::ArchiveWindow_PortMessage);
    case ArchiveSettingsProblem::HostInvalid: return Tr(TextId::ArchiveWindow_HostMessage);
    case ArchiveSettingsProblem::NameInvalid: return Tr(TextId::ArchiveWindow_NameMessage);
  }
  return {};
}

ArchiveWindow::ArchiveWindow(QWidget* parent, platform::WindowSeams seams) : QDialog(parent), seams_(std::move(seams)) {
  setObjectName(QString::fromUtf16(kWindowName));
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  auto* panel = Named(new QFrame(this), "ArchivePanel");
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Sunken);

  Label0 = Named(new QLabel(panel), "Label0");
  ComboBox1 = Named(new QComboBox(panel), "ComboBox1");
  ComboBox1->setStyleSheet(platform::widgets::kFieldStyle);
  ComboBox1->addItems(language::BuiltInItemTexts(kWindowName, u"ComboBox1"));
  Label1 = Named(new QLabel(panel), "Label1");
  FilePanel = Panel(panel, "FilePanel");
  Label2 = Named(new QLabel(panel), "Label2");
  EditHost = Edit(panel, "EditHost");
  Label3 = Named(new QLabel(panel), "Label3");
  EditPort = Edit(panel, "EditPort");
  Label4 = Named(new QLabel(panel), "Label4");
  EditDatabase = Edit(panel, "EditDatabase");
  Label5 = Named(new QLabel(panel), "Label5");
  EditUser = Edit(panel, "EditUser");
  Label6 = Named(new QLabel(panel), "Label6");
  EditPassword = Edit(panel, "EditPassword");
  platform::widgets::ShowPasswordAsStars(*EditPassword);
  CheckBox1 = Named(new QCheckBox(panel), "CheckBox1");
  Label7 = Named(new QLabel(panel), "Label7");
  EditStation = Edit(panel, "EditStation");
  Label8 = Named(new QLabel(panel), "Label8");
  Label9 = Named(new QLabel(panel), "Label9");
  IdentityPanel = Panel(panel, "IdentityPanel");
  Label10 = Named(new QLabel(panel), "Label10");
  StatusPanel = Panel(panel, "StatusPanel");

  auto* g = new QGridLayout(panel);
  int row = 0;
  g->addWidget(Label0, row, 0);
  g->addWidget(ComboBox1, row++, 1);
  g->addWidget(Label1, row, 0);
  g->addWidget(FilePanel, row++, 1);
  for (auto [label, edit] : {std::pair<QWidget*, QWidget*>{Label2, EditHost},
                             {Label3, EditPort},
                             {Label4, EditDatabase},
                             {Label5, EditUser},
                             {Label6, EditPassword}}) {
    g->addWidget(label, row, 0);
    g->addWidget(edit, row++, 1);
  }
  g->addWidget(CheckBox1, row++, 1);
  g->addWidget(Label7, row, 0);
  g->addWidget(EditStation, row++, 1);
  g->addWidget(Label8, row++, 1);
  g->addWidget(Label9, row, 0);
  g->addWidget(IdentityPanel, row++, 1);
  g->addWidget(Label10, row, 0);
  g->addWidget(StatusPanel, row++, 1);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(panel);
  outer->setSizeConstraint(QLayout::SetFixedSize);

  language::ApplyBuiltInWindowTexts(this, kWindowName);
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, &ArchiveWindow::FollowBackend);
  LoadSettings(ArchiveSettings{});
  ShowStatus({});
}

void ArchiveWindow::LoadSettings(const ArchiveSettings& s) {
  ComboBox1->setCurrentIndex(s.backend == Backend::Postgresql ? 1 : 0);
  EditHost->setText(s.host);
  EditPort->setText(QString::number(s.port));
  EditDatabase->setText(s.database);
  EditUser->setText(s.user);
  EditPassword->setText(s.password);
  CheckBox1->setChecked(s.tls);
  EditStation->setText(s.stationName);
  FollowBackend();
}

ArchiveSettings ArchiveWindow::Settings() const {
  ArchiveSettings s;
  s.backend = ComboBox1->currentIndex() == 1 ? Backend::Postgresql : Backend::Sqlite;
  s.host = EditHost->text().trimmed();
  bool ok = false;
  s.port = EditPort->text().trimmed().toInt(&ok);
  if (!ok) s.port = 0;  // refused as out of range
  s.database = EditDatabase->text().trimmed();
  if (s.database.isEmpty()) s.database = ArchiveSettings{}.database;
  s.user = EditUser->text().trimmed();
  s.password = EditPassword->text();
  s.tls = CheckBox1->isChecked();
  s.stationName = EditStation->text().trimmed();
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
  FilePanel->setText(sqlitePath);
  identity_ = identity;
  IdentityPanel->setText(identity.isEmpty() ? Tr(TextId::ArchiveWindow_NoIdentityStatus) : identity);
}

void ArchiveWindow::ShowStatus(const ArchiveStatus& status) {
  status_ = status;
  StatusPanel->setText(StatusText(status));
}

void ArchiveWindow::ApplyLanguage() {
  if (const auto language = language::KnownLanguage(language::CurrentLanguage()))
    language::ApplyWindowTexts(this, kWindowName, *language);
  // The texts picked when shown follow as well.
  ShowArchive(FilePanel->text(), identity_);
  ShowStatus(status_);
}

void ArchiveWindow::FollowBackend() {
  const bool server = ComboBox1->currentIndex() == 1;
  for (QWidget* w : std::initializer_list<QWidget*>{Label2, EditHost, Label3, EditPort, Label4, EditDatabase, Label5,
                                                    EditUser, Label6, EditPassword, CheckBox1})
    w->setEnabled(server);
  Label1->setEnabled(!server);
  FilePanel->setEnabled(!server);
}

void ArchiveWindow::showEvent(QShowEvent* event) {
  ApplyLanguage();
  QDialog::showEvent(event);
}

void ArchiveWindow::done(int result) {
  if (!CheckSettings()) return;  // stays open until the values can be used
  SettingsAccepted(Settings());
  QDialog::done(result);
}

}  // namespace kestrova::archive
