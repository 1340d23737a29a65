#include "web/window/web_window.h"

#include <QFrame>
#include <QGridLayout>
#include <QVBoxLayout>

#include "language/language.h"
#include "language/widgets/window_texts.h"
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

  CheckBox1 = platform::widgets::Named(new QCheckBox(panel), "CheckBox1");
  Label1 = platform::widgets::Named(new QLabel(panel), "Label1");
  EditAddress = Edit(panel, "EditAddress");
  Label2 = platform::widgets::Named(new QLabel(panel), "Label2");
  EditPort = Edit(panel, "EditPort");
  Label3 = platform::widgets::Named(new QLabel(panel), "Label3");
  EditFolder = Edit(panel, "EditFolder");
  Label4 = platform::widgets::Named(new QLabel(panel), "Label4");
  CheckBox2 = platform::widgets::Named(new QCheckBox(panel), "CheckBox2");
  Label5 = platform::widgets::Named(new QLabel(panel), "Label5");
  ServerPanel = Panel(panel, "ServerPanel");
  Label6 = platform::widgets::Named(new QLabel(panel), "Label6");
  ExportPanel = Panel(panel, "ExportPanel");

  auto* g = new QGridLayout(panel);
  int row = 0;
  g->addWidget(CheckBox1, row++, 0, 1, 2);
  for (auto [label, edit] :
       {std::pair<QWidget*, QWidget*>{Label1, EditAddress}, {Label2, EditPort}, {Label3, EditFolder}}) {
    g->addWidget(label, row, 0);
    g->addWidget(edit, row++, 1);
  }
  g->addWidget(Label4, row++, 1);
  g->addWidget(CheckBox2, row++, 1);
  g->addWidget(Label5, row, 0);
  g->addWidget(ServerPanel, row++, 1);
  g->addWidget(Label6, row, 0);
  g->addWidget(ExportPanel, row++, 1);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(panel);
  outer->setSizeConstraint(QLayout::SetFixedSize);

  language::ApplyBuiltInWindowTexts(this, u"WebWindow");
  LoadSettings(WebSettings{});
  ShowServerStatus({});
  ShowExportStatus({});
}

void WebWindow::LoadSettings(const WebSettings& s) {
  CheckBox1->setChecked(s.enabled);
  EditAddress->setText(s.address);
  EditPort->setText(QString::number(s.port));
  EditFolder->setText(s.exportFolder);
  CheckBox2->setChecked(s.ftpUpload);
}

WebSettings WebWindow::Settings() const {
  WebSettings s;
  s.enabled = CheckBox1->isChecked();
  s.address = EditAddress->text().trimmed();
  bool ok = false;
  s.port = EditPort->text().trimmed().toInt(&ok);
  if (!ok) s.port = 0;  // refused as out of range
  s.exportFolder = EditFolder->text().trimmed();
  s.ftpUpload = CheckBox2->isChecked();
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
  ServerPanel->setText(ServerStatusText(status));
}

void WebWindow::ShowExportStatus(const ExportStatus& status) {
  exportStatus_ = status;
  ExportPanel->setText(ExportStatusText(status));
}

void WebWindow::showEvent(QShowEvent* event) {
  // The status texts are picked when shown: the language may have changed.
  ShowServerStatus(serverStatus_);
  ShowExportStatus(exportStatus_);
  QDialog::showEvent(event);
}

void WebWindow::done(int result) {
  if (!CheckSettings()) return;  // stays open until the values can be used
  SettingsAccepted(Settings());
  QDialog::done(result);
}

}  // namespace kestrova::web
