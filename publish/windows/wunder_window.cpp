#include "platform/widgets/password_edit.h"
#include "platform/format/text_format.h"
#include "platform/widgets/window_parts.h"
#include "publish/windows/wunder_window.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

#include "platform/folders/folders.h"
#include "platform/format/number_format.h"
#include "language/widgets/window_texts.h"

namespace kestrova::publish {
namespace {
QLabel* SunkenPanel(QWidget* parent, const char* name) {
  auto* p = platform::widgets::Named(new QLabel(parent), name);
  p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  p->setMinimumWidth(120);
  return p;
}


}  // namespace

TfWunder::TfWunder(settings::SettingsModel& settings, WundergroundReports& reports, QWidget* parent)
    : QDialog(parent), settings_(settings), reports_(reports) {
  setObjectName("TfWunder");
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  GroupBox1 = platform::widgets::Named(new QGroupBox(this), "GroupBox1");
  Label7 = platform::widgets::Named(new QLabel(GroupBox1), "Label7");
  HotLabel1 = platform::widgets::Named(new QLabel(GroupBox1), "HotLabel1");
  Label1 = platform::widgets::Named(new QLabel(GroupBox1), "Label1");
  Edit1 = platform::widgets::Named(new QLineEdit(GroupBox1), "Edit1");
  Label2 = platform::widgets::Named(new QLabel(GroupBox1), "Label2");
  Edit2 = platform::widgets::Named(new QLineEdit(GroupBox1), "Edit2");
  platform::widgets::ShowPasswordAsStars(*Edit2);
  Label5 = platform::widgets::Named(new QLabel(GroupBox1), "Label5");
  Memo1 = platform::widgets::Named(new QPlainTextEdit(GroupBox1), "Memo1");
  Memo1->setReadOnly(true);
  Memo1->setFocusPolicy(Qt::NoFocus);
  Memo1->setFixedHeight(Memo1->fontMetrics().lineSpacing() * 2 + 10);
  Label3 = platform::widgets::Named(new QLabel(GroupBox1), "Label3");
  Panel1 = SunkenPanel(GroupBox1, "Panel1");
  Label4 = platform::widgets::Named(new QLabel(GroupBox1), "Label4");
  Panel2 = SunkenPanel(GroupBox1, "Panel2");
  Label6 = platform::widgets::Named(new QLabel(GroupBox1), "Label6");
  ComboBox1 = platform::widgets::Named(new QComboBox(GroupBox1), "ComboBox1");
  // A drop-down list: the ten intervals and nothing typed in.
  ComboBox1->setEditable(false);
  ComboBox1->addItems(QStringList(10, QString()));
  for (QWidget* w : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Edit2),
                     static_cast<QWidget*>(Memo1), static_cast<QWidget*>(ComboBox1)})
    w->setStyleSheet(platform::widgets::kFieldStyle);

  auto* g = new QGridLayout(GroupBox1);
  int row = 0;
  for (auto [label, field] : {std::pair<QWidget*, QWidget*>{Label7, HotLabel1}, {Label1, Edit1},
                              {Label2, Edit2}, {Label5, Memo1}, {Label3, Panel1}, {Label4, Panel2},
                              {Label6, ComboBox1}}) {
    g->addWidget(label, row, 0);
    g->addWidget(field, row++, 1);
  }
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(GroupBox1);
  outer->setSizeConstraint(QLayout::SetFixedSize);

  language::ApplyBuiltInWindowTexts(this, u"TfWunder");
  ComboBox1->setCurrentIndex(0);

  HotLabel1->setText(QString::fromLatin1(kWundergroundHomePage));
  HotLabel1->setTextFormat(Qt::PlainText);
  HotLabel1->setCursor(Qt::PointingHandCursor);
  HotLabel1->setAttribute(Qt::WA_Hover);
  SetHotLabelHot(false);
  HotLabel1->installEventFilter(this);
  Edit1->installEventFilter(this);

  using S = settings::StationSettings;
  settings::SettingsModel* m = &settings_;
  connect(Edit1, &QLineEdit::textChanged, m, [m](const QString& t) { m->Set(&S::wuStationId, t); });
  connect(Edit2, &QLineEdit::textChanged, m, [m](const QString& t) { m->Set(&S::wuPassword, t); });
  connect(ComboBox1, &QComboBox::currentIndexChanged, m, [m](int i) { m->Set(&S::wuUploadInterval, i); });
  connect(m, &settings::SettingsModel::loaded, this, &TfWunder::LoadControls);
  connect(&reports_, &WundergroundReports::replied, this, &TfWunder::ShowReply);
  connect(&reports_, &WundergroundReports::skipped, Memo1, &QPlainTextEdit::setPlainText);
}

void TfWunder::LoadControls() {
  const settings::StationSettings v = settings_.Values();  // a copy: filling a control changes the model
  if (Edit2->text() != v.wuPassword) Edit2->setText(v.wuPassword);
  if (Edit1->text() != v.wuStationId) Edit1->setText(v.wuStationId);
  ComboBox1->setCurrentIndex(v.wuUploadInterval);
}

void TfWunder::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  LoadControls();
}

void TfWunder::ShowValues(const WeatherValues& values) {
  Panel1->setText(values.baromin);
  Panel2->setText(values.tempf);
}

void TfWunder::SetHotLabelHot(bool hot) {
  QPalette palette = HotLabel1->palette();
  palette.setColor(QPalette::WindowText, hot ? QColor(Qt::red) : QColor(0, 0, 128));  // navy
  HotLabel1->setPalette(palette);
  QFont font = HotLabel1->font();
  font.setUnderline(hot);
  HotLabel1->setFont(font);
}

void TfWunder::HotLabel1Click() { platform::OpenUrl(QUrl(QString::fromLatin1(kWundergroundHomePage))); }

void TfWunder::Edit1KeyPress(QChar& key) {
  if (key >= u'a' && key <= u'z') key = QChar(key.unicode() - u'a' + u'A');
}

bool TfWunder::eventFilter(QObject* watched, QEvent* event) {
  if (watched == HotLabel1) {
    switch (event->type()) {
      case QEvent::Enter:
        SetHotLabelHot(true);
        break;
      case QEvent::Leave:
        SetHotLabelHot(false);
        break;
      case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            HotLabel1->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
          HotLabel1Click();
          return true;
        }
        break;
      default:
        break;
    }
  } else if (watched == Edit1 && event->type() == QEvent::KeyPress) {
    // Only typed characters pass here; pasted text arrives another way and
    // keeps its case. Shortcuts (Ctrl, Alt, Meta) are left alone.
    auto* key = static_cast<QKeyEvent*>(event);
    const auto shortcut = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (!key->text().isEmpty() && !(key->modifiers() & shortcut)) {
      QString text = key->text();
      for (QChar& c : text) Edit1KeyPress(c);
      if (text != key->text()) {
        QKeyEvent upper(key->type(), key->key(), key->modifiers(), text, key->isAutoRepeat(),
                        static_cast<ushort>(key->count()));
        QCoreApplication::sendEvent(Edit1, &upper);
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TfWunder::ShowReply(QString reply) {
  if (reply.endsWith(u'\n')) reply.chop(1);
  Memo1->setPlainText(reply);
}

}  // namespace kestrova::publish
