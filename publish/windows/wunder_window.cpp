#include "publish/windows/wunder_window.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

#include "language/widgets/window_texts.h"
#include "platform/folders/folders.h"
#include "platform/format/number_format.h"
#include "platform/format/text_format.h"
#include "platform/widgets/password_edit.h"
#include "platform/widgets/window_parts.h"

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
  accountGroup_ = platform::widgets::Named(new QGroupBox(this), "GroupBox1");
  moreInfoLabel_ = platform::widgets::Named(new QLabel(accountGroup_), "Label7");
  homePageLink_ = platform::widgets::Named(new QLabel(accountGroup_), "HotLabel1");
  stationIdLabel_ = platform::widgets::Named(new QLabel(accountGroup_), "Label1");
  stationIdEdit_ = platform::widgets::Named(new QLineEdit(accountGroup_), "Edit1");
  passwordLabel_ = platform::widgets::Named(new QLabel(accountGroup_), "Label2");
  passwordEdit_ = platform::widgets::Named(new QLineEdit(accountGroup_), "Edit2");
  platform::widgets::ShowPasswordAsStars(*passwordEdit_);
  replyLabel_ = platform::widgets::Named(new QLabel(accountGroup_), "Label5");
  replyMemo_ = platform::widgets::Named(new QPlainTextEdit(accountGroup_), "Memo1");
  replyMemo_->setReadOnly(true);
  replyMemo_->setFocusPolicy(Qt::NoFocus);
  replyMemo_->setFixedHeight(replyMemo_->fontMetrics().lineSpacing() * 2 + 10);
  pressureLabel_ = platform::widgets::Named(new QLabel(accountGroup_), "Label3");
  pressurePanel_ = SunkenPanel(accountGroup_, "Panel1");
  temperatureLabel_ = platform::widgets::Named(new QLabel(accountGroup_), "Label4");
  temperaturePanel_ = SunkenPanel(accountGroup_, "Panel2");
  intervalLabel_ = platform::widgets::Named(new QLabel(accountGroup_), "Label6");
  intervalCombo_ = platform::widgets::Named(new QComboBox(accountGroup_), "ComboBox1");
  // A drop-down list: the ten intervals and nothing typed in.
  intervalCombo_->setEditable(false);
  intervalCombo_->addItems(QStringList(10, QString()));
  for (QWidget* w : {static_cast<QWidget*>(stationIdEdit_), static_cast<QWidget*>(passwordEdit_),
                     static_cast<QWidget*>(replyMemo_), static_cast<QWidget*>(intervalCombo_)})
    w->setStyleSheet(platform::widgets::kFieldStyle);

  auto* g = new QGridLayout(accountGroup_);
  int row = 0;
  for (auto [label, field] : {std::pair<QWidget*, QWidget*>{moreInfoLabel_, homePageLink_},
                              {stationIdLabel_, stationIdEdit_},
                              {passwordLabel_, passwordEdit_},
                              {replyLabel_, replyMemo_},
                              {pressureLabel_, pressurePanel_},
                              {temperatureLabel_, temperaturePanel_},
                              {intervalLabel_, intervalCombo_}}) {
    g->addWidget(label, row, 0);
    g->addWidget(field, row++, 1);
  }
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(accountGroup_);
  outer->setSizeConstraint(QLayout::SetFixedSize);

  language::ApplyBuiltInWindowTexts(this, u"TfWunder");
  intervalCombo_->setCurrentIndex(0);

  homePageLink_->setText(QString::fromLatin1(kWundergroundHomePage));
  homePageLink_->setTextFormat(Qt::PlainText);
  homePageLink_->setCursor(Qt::PointingHandCursor);
  homePageLink_->setAttribute(Qt::WA_Hover);
  SetHotLabelHot(false);
  homePageLink_->installEventFilter(this);
  stationIdEdit_->installEventFilter(this);

  using S = settings::StationSettings;
  settings::SettingsModel* m = &settings_;
  connect(stationIdEdit_, &QLineEdit::textChanged, m, [m](const QString& t) { m->Set(&S::wuStationId, t); });
  connect(passwordEdit_, &QLineEdit::textChanged, m, [m](const QString& t) { m->Set(&S::wuPassword, t); });
  connect(intervalCombo_, &QComboBox::currentIndexChanged, m, [m](int i) { m->Set(&S::wuUploadInterval, i); });
  connect(m, &settings::SettingsModel::loaded, this, &TfWunder::LoadControls);
  connect(&reports_, &WundergroundReports::replied, this, &TfWunder::ShowReply);
  connect(&reports_, &WundergroundReports::skipped, replyMemo_, &QPlainTextEdit::setPlainText);
}

void TfWunder::LoadControls() {
  const settings::StationSettings v = settings_.Values();  // a copy: filling a control changes the model
  if (passwordEdit_->text() != v.wuPassword) passwordEdit_->setText(v.wuPassword);
  if (stationIdEdit_->text() != v.wuStationId) stationIdEdit_->setText(v.wuStationId);
  intervalCombo_->setCurrentIndex(v.wuUploadInterval);
}

void TfWunder::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  LoadControls();
}

void TfWunder::ShowValues(const WeatherValues& values) {
  pressurePanel_->setText(values.baromin);
  temperaturePanel_->setText(values.tempf);
}

void TfWunder::SetHotLabelHot(bool hot) {
  QPalette palette = homePageLink_->palette();
  palette.setColor(QPalette::WindowText, hot ? QColor(Qt::red) : QColor(0, 0, 128));  // navy
  homePageLink_->setPalette(palette);
  QFont font = homePageLink_->font();
  font.setUnderline(hot);
  homePageLink_->setFont(font);
}

void TfWunder::HotLabel1Click() { platform::OpenUrl(QUrl(QString::fromLatin1(kWundergroundHomePage))); }

void TfWunder::Edit1KeyPress(QChar& key) {
  if (key >= u'a' && key <= u'z') key = QChar(key.unicode() - u'a' + u'A');
}

bool TfWunder::eventFilter(QObject* watched, QEvent* event) {
  if (watched == homePageLink_) {
    switch (event->type()) {
      case QEvent::Enter: SetHotLabelHot(true); break;
      case QEvent::Leave: SetHotLabelHot(false); break;
      case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            homePageLink_->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
          HotLabel1Click();
          return true;
        }
        break;
      default: break;
    }
  } else if (watched == stationIdEdit_ && event->type() == QEvent::KeyPress) {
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
        QCoreApplication::sendEvent(stationIdEdit_, &upper);
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TfWunder::ShowReply(QString reply) {
  if (reply.endsWith(u'\n')) reply.chop(1);
  replyMemo_->setPlainText(reply);
}

}  // namespace kestrova::publish
