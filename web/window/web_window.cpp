#include "web/window/web_window.h"

#include <QFrame>
#include <QGridLayout>
#include <QVBoxLayout>

#include "language/language.h"
#include "language/widgets/window_texts.h"
#include "platform/widgets/follow_changes.h"
#include "platform/widgets/window_parts.h"

namespace kestrova::web {
namespace {
using language::TextId;
using language::Tr;

QLineEdit* Edit(QWidget* parent, const char* name) {
  auto* e = platform::widgets::Named(new QLineEdit(parent), name);
  e->setStyleSheet(platform::widgets::kFieldStyle);
  return e;
}

QLabel* Panel(QWidget* parent, const char* name) {
  auto* panel = platform::widgets::Named(new QLabel(parent), name);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setMinimumWidth(360);
  panel->setWordWrap(true);
  panel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return panel;
}
}  // namespace

QString WebProblemText(WebProblem problem) {
  switch (problem) {
    case WebProblem::None: return {};
    case WebProblem::AddressInvalid: return Tr(TextId::WebWindow_AddressMessage);
    case WebProblem::PortOutOfRange: return Tr(TextId::WebWindow_PortMessage);
    case WebProblem::FolderInvalid: return Tr(TextId::WebWindow_FolderMessage);
  }
  return {};
}

WebWindow::WebWindow(QWidget* parent, platform::WindowSeams seams) : QDialog(parent), seams_(std::move(seams)) {
  setObjectName("WebWindow");
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  auto* panel = platform::widgets::Named(new QFrame(this), "Panel1");
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Sunken);

  enabledBox_ = platform::widgets::Named(new QCheckBox(panel), "CheckBox1");
  addressLabel_ = platform::widgets::Named(new QLabel(panel), "Label1");
  addressEdit_ = Edit(panel, "EditAddress");
  portLabel_ = platform::widgets::Named(new QLabel(panel), "Label2");
  portEdit_ = Edit(panel, "EditPort");
  folderLabel_ = platform::widgets::Named(new QLabel(panel), "Label3");
  folderEdit_ = Edit(panel, "EditFolder");
  folderHintLabel_ = platform::widgets::Named(new QLabel(panel), "Label4");
  ftpUploadBox_ = platform::widgets::Named(new QCheckBox(panel), "CheckBox2");
  serverLabel_ = platform::widgets::Named(new QLabel(panel), "Label5");
  serverPanel_ = Panel(panel, "ServerPanel");
  exportLabel_ = platform::widgets::Named(new QLabel(panel), "Label6");
  exportPanel_ = Panel(panel, "ExportPanel");

  auto* g = new QGridLayout(panel);
  int row = 0;
  g->addWidget(enabledBox_, row++, 0, 1, 2);
  for (auto [label, edit] : {std::pair<QWidget*, QWidget*>{addressLabel_, addressEdit_},
                             {portLabel_, portEdit_},
                             {folderLabel_, folderEdit_}}) {
    g->addWidget(label, row, 0);
    g->addWidget(edit, row++, 1);
  }
  g->addWidget(folderHintLabel_, row++, 1);
  g->addWidget(ftpUploadBox_, row++, 1);
  g->addWidget(serverLabel_, row, 0);
  g->addWidget(serverPanel_, row++, 1);
  g->addWidget(exportLabel_, row, 0);
  g->addWidget(exportPanel_, row++, 1);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(panel);
  outer->setSizeConstraint(QLayout::SetFixedSize);

  language::ApplyBuiltInWindowTexts(this, u"WebWindow");
  platform::widgets::FollowUserChanges(this, [this] { TakeIfUsable(); });
  LoadSettings(WebSettings{});
  ShowServerStatus({});
  ShowExportStatus({});
}

void WebWindow::LoadSettings(const WebSettings& s) {
  enabledBox_->setChecked(s.enabled);
  addressEdit_->setText(s.address);
  portEdit_->setText(QString::number(s.port));
  folderEdit_->setText(s.exportFolder);
  ftpUploadBox_->setChecked(s.ftpUpload);
}

WebSettings WebWindow::Settings() const {
  WebSettings s;
  s.enabled = enabledBox_->isChecked();
  s.address = addressEdit_->text().trimmed();
  bool ok = false;
  s.port = portEdit_->text().trimmed().toInt(&ok);
  if (!ok) s.port = 0;  // refused as out of range
  s.exportFolder = folderEdit_->text().trimmed();
  s.ftpUpload = ftpUploadBox_->isChecked();
  return s;
}

bool WebWindow::CheckSettings() {
  const WebProblem problem = ValidateWebSettings(Settings());
  if (problem == WebProblem::None) return true;
  seams_.Ask().MessageBox(this, WebProblemText(problem), Tr(TextId::WebWindow_InvalidCaption),
                          platform::MessageIcon::Error);
  return false;
}

void WebWindow::ShowServerStatus(const ServerStatus& status) {
  serverStatus_ = status;
  serverPanel_->setText(ServerStatusText(status));
}

void WebWindow::ShowExportStatus(const ExportStatus& status) {
  exportStatus_ = status;
  exportPanel_->setText(ExportStatusText(status));
}

void WebWindow::showEvent(QShowEvent* event) {
  // The status texts are picked when shown: the language may have changed.
  ShowServerStatus(serverStatus_);
  ShowExportStatus(exportStatus_);
  QDialog::showEvent(event);
}

void WebWindow::TakeIfUsable() {
  if (ValidateWebSettings(Settings()) == WebProblem::None) SettingsAccepted(Settings());
}

void WebWindow::done(int result) {
  if (!CheckSettings()) return;  // stays open until the values can be used
  SettingsAccepted(Settings());
  QDialog::done(result);
}

}  // namespace kestrova::web
