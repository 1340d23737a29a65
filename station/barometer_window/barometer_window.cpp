#include "station/barometer_window/barometer_window.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScopeGuard>
#include <QVBoxLayout>

#include "barometry/texts.h"
#include "language/language.h"
#include "language/widgets/window_texts.h"
#include "platform/dialogs/dialogs.h"
#include "platform/widgets/follow_changes.h"
#include "platform/widgets/window_parts.h"
#include "station/core/barometer_link.h"

namespace kestrova::station {
namespace {

using language::TextId;
using language::Tr;
using platform::widgets::Named;
using namespace barometry;

QDoubleSpinBox* Spin(QWidget* parent, const char* name, double min, double max, int decimals) {
  auto* s = Named(new QDoubleSpinBox(parent), name);
  s->setRange(min, max);
  s->setDecimals(decimals);
  s->setStyleSheet(platform::widgets::kFieldStyle);
  return s;
}

QComboBox* Combo(QWidget* parent, const char* name) {
  auto* c = Named(new QComboBox(parent), name);
  platform::widgets::ShowAsField(*c);
  return c;
}

constexpr TemperatureSource kSources[] = {TemperatureSource::Standard, TemperatureSource::Fixed,
                                          TemperatureSource::Outdoor, TemperatureSource::Sensor};

}  // namespace

QString BarometerProblemText(BarometerProblem problem) {
  switch (problem) {
    case BarometerProblem::None: return {};
    case BarometerProblem::AltitudeOutOfRange: return Tr(TextId::BarometerWindow_AltitudeMessage);
    case BarometerProblem::TemperatureInvalid: return Tr(TextId::BarometerWindow_TemperatureMessage);
    case BarometerProblem::TopicInvalid: return Tr(TextId::BarometerWindow_TopicMessage);
    case BarometerProblem::FallThresholdsWrong: return Tr(TextId::BarometerWindow_FallMessage);
    case BarometerProblem::LimitsWrong: return Tr(TextId::BarometerWindow_LimitsMessage);
    case BarometerProblem::SilenceWrong: return Tr(TextId::BarometerWindow_SilenceMessage);
  }
  return {};
}

BarometerWindow::BarometerWindow(QWidget* parent, platform::WindowSeams seams)
    : QDialog(parent), seams_(std::move(seams)) {
  setObjectName("BarometerWindow");
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  auto* panel = Named(new QFrame(this), "Panel1");
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Sunken);
  auto label = [panel](const char* name) { return Named(new QLabel(panel), name); };

  altitude_ = Spin(panel, "SpinAltitude", kMinAltitudeM, kMaxAltitudeM, 1);
  show_ = Combo(panel, "ComboBox1");
  show_->addItems(language::BuiltInItemTexts(u"BarometerWindow", u"ComboBox1"));
  source_ = Combo(panel, "ComboBox2");
  source_->addItems(language::BuiltInItemTexts(u"BarometerWindow", u"ComboBox2"));
  fixedTemperature_ = Spin(panel, "SpinFixedTemperature", -90, 60, 1);
  topic_ = Named(new QLineEdit(panel), "EditTopic");
  topic_->setStyleSheet(platform::widgets::kFieldStyle);
  hemisphere_ = Combo(panel, "ComboBox3");
  hemisphere_->addItems(language::BuiltInItemTexts(u"BarometerWindow", u"ComboBox3"));
  fallAlarm_ = Named(new QCheckBox(panel), "CheckBox1");
  fallQuickly_ = Spin(panel, "SpinFallQuickly", 0.1, 50, 1);
  fallVeryRapidly_ = Spin(panel, "SpinFallVeryRapidly", 0.1, 50, 1);
  highAlarm_ = Named(new QCheckBox(panel), "CheckBox2");
  highLimit_ = Spin(panel, "SpinHighLimit", 800, 1100, 1);
  lowAlarm_ = Named(new QCheckBox(panel), "CheckBox3");
  lowLimit_ = Spin(panel, "SpinLowLimit", 800, 1100, 1);
  silenceAlarm_ = Named(new QCheckBox(panel), "CheckBox4");
  silenceMinutes_ = Named(new QSpinBox(panel), "SpinSilence");
  silenceMinutes_->setRange(kMinDataStoppedMinutes, kMaxDataStoppedMinutes);
  silenceMinutes_->setStyleSheet(platform::widgets::kFieldStyle);
  command_ = Named(new QLineEdit(panel), "EditCommand");
  command_->setStyleSheet(platform::widgets::kFieldStyle);
  command_->setMinimumWidth(260);
  pressureUnit_ = Combo(panel, "ComboBox4");
  temperatureUnit_ = Combo(panel, "ComboBox5");
  auto* note = label("Label12");
  note->setWordWrap(true);

  auto* g = new QGridLayout(panel);
  int row = 0;
  const auto add = [&](QWidget* left, QWidget* right) {
    g->addWidget(left, row, 0);
    g->addWidget(right, row++, 1);
  };
  add(label("Label1"), altitude_);
  add(label("Label2"), show_);
  add(label("Label3"), source_);
  add(label("Label4"), fixedTemperature_);
  add(label("Label5"), topic_);
  add(label("Label6"), hemisphere_);
  g->addWidget(fallAlarm_, row++, 0, 1, 2);
  add(label("Label7"), fallQuickly_);
  add(label("Label8"), fallVeryRapidly_);
  add(highAlarm_, highLimit_);
  add(lowAlarm_, lowLimit_);
  add(silenceAlarm_, silenceMinutes_);
  add(label("Label9"), command_);
  add(label("Label10"), pressureUnit_);
  add(label("Label11"), temperatureUnit_);
  g->addWidget(note, row++, 0, 1, 2);

  auto* outer = new QVBoxLayout(this);
  outer->addWidget(panel);
  outer->setSizeConstraint(QLayout::SetFixedSize);

  for (QComboBox* c : {source_}) connect(c, &QComboBox::currentIndexChanged, this, &BarometerWindow::FollowChoices);
  for (QCheckBox* c : {fallAlarm_, highAlarm_, lowAlarm_, silenceAlarm_})
    connect(c, &QCheckBox::toggled, this, &BarometerWindow::FollowChoices);
  platform::widgets::FollowUserChanges(this, [this] { TakeIfUsable(); });
  language::ApplyBuiltInWindowTexts(this, u"BarometerWindow");
  LoadSettings({});
}

void BarometerWindow::LoadSettings(const BarometerSection& s) {
  // A number set here while its field has the focus is no change of the user's.
  filling_ = true;
  const auto filled = qScopeGuard([this] { filling_ = false; });
  language::ApplyWindowTexts(this, u"BarometerWindow", language::LanguageOf(language::CurrentLanguage()));
  const TextLanguage words = BarometerLink::CurrentTextLanguage();
  pressureUnit_->clear();
  for (PressureUnit unit : kPressureUnits)
    pressureUnit_->addItem(Symbol(unit) + QStringLiteral(" (") + UnitName(unit, words) + u')');
  temperatureUnit_->clear();
  for (TemperatureUnit unit : kTemperatureUnits)
    temperatureUnit_->addItem(Symbol(unit) + QStringLiteral(" (") + UnitName(unit, words) + u')');

  loaded_ = s;
  altitude_->setValue(s.altitudeM);
  show_->setCurrentIndex(static_cast<int>(s.show));
  source_->setCurrentIndex(static_cast<int>(s.outside.source));
  fixedTemperature_->setValue(s.outside.fixedC);
  topic_->setText(s.outdoorTopic);
  hemisphere_->setCurrentIndex(static_cast<int>(s.hemisphere));
  fallAlarm_->setChecked(s.alarms.fallEnabled);
  fallQuickly_->setValue(s.alarms.fallQuicklyHpa);
  fallVeryRapidly_->setValue(s.alarms.fallVeryRapidlyHpa);
  highAlarm_->setChecked(s.alarms.highLimitHpa.has_value());
  highLimit_->setValue(s.alarms.highLimitHpa.value_or(1040));
  lowAlarm_->setChecked(s.alarms.lowLimitHpa.has_value());
  lowLimit_->setValue(s.alarms.lowLimitHpa.value_or(980));
  silenceAlarm_->setChecked(s.dataStoppedMinutes > 0);
  silenceMinutes_->setValue(s.dataStoppedMinutes > 0 ? s.dataStoppedMinutes : 30);
  command_->setText(s.alarmCommand);
  pressureUnit_->setCurrentIndex(static_cast<int>(s.pressureUnit));
  temperatureUnit_->setCurrentIndex(static_cast<int>(s.temperatureUnit));
  FollowChoices();
}

void BarometerWindow::FollowChoices() {
  const auto source = kSources[std::max(0, source_->currentIndex())];
  fixedTemperature_->setEnabled(source == TemperatureSource::Fixed);
  topic_->setEnabled(source == TemperatureSource::Outdoor);
  fallQuickly_->setEnabled(fallAlarm_->isChecked());
  fallVeryRapidly_->setEnabled(fallAlarm_->isChecked());
  highLimit_->setEnabled(highAlarm_->isChecked());
  lowLimit_->setEnabled(lowAlarm_->isChecked());
  silenceMinutes_->setEnabled(silenceAlarm_->isChecked());
}

BarometerSection BarometerWindow::Settings() const {
  BarometerSection s = loaded_;
  s.altitudeM = altitude_->value();
  s.show = static_cast<PressureKind>(std::clamp(show_->currentIndex(), 0, 2));
  s.outside.source = kSources[std::clamp(source_->currentIndex(), 0, 3)];
  s.outside.fixedC = fixedTemperature_->value();
  s.outdoorTopic = topic_->text().trimmed();
  s.hemisphere = hemisphere_->currentIndex() == 1 ? Hemisphere::Southern : Hemisphere::Northern;
  s.alarms.fallEnabled = fallAlarm_->isChecked();
  s.alarms.fallQuicklyHpa = fallQuickly_->value();
  s.alarms.fallVeryRapidlyHpa = fallVeryRapidly_->value();
  s.alarms.highLimitHpa = highAlarm_->isChecked() ? std::optional(highLimit_->value()) : std::nullopt;
  s.alarms.lowLimitHpa = lowAlarm_->isChecked() ? std::optional(lowLimit_->value()) : std::nullopt;
  s.dataStoppedMinutes = silenceAlarm_->isChecked() ? silenceMinutes_->value() : 0;
  s.alarmCommand = command_->text().trimmed();
  s.pressureUnit = kPressureUnits[static_cast<std::size_t>(std::clamp(pressureUnit_->currentIndex(), 0, 4))];
  s.temperatureUnit = temperatureUnit_->currentIndex() == 1 ? TemperatureUnit::Fahrenheit : TemperatureUnit::Celsius;
  return s;
}

bool BarometerWindow::CheckSettings() {
  const BarometerProblem problem = ValidateBarometerSection(Settings());
  if (problem == BarometerProblem::None) return true;
  seams_.Ask().MessageBox(this, BarometerProblemText(problem), Tr(TextId::BarometerWindow_InvalidCaption),
                          platform::MessageIcon::Error);
  return false;
}

void BarometerWindow::TakeIfUsable() {
  if (filling_) return;
  if (ValidateBarometerSection(Settings()) == BarometerProblem::None) SettingsAccepted(Settings());
}

void BarometerWindow::done(int result) {
  if (!CheckSettings()) return;  // stays open until the values can be taken
  SettingsAccepted(Settings());
  QDialog::done(result);
}

}  // namespace kestrova::station
