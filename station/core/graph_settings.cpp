#include "station/core/graph_settings.h"

#include <algorithm>

#include "measurement/schedules.h"
#include "platform/format/text_format.h"
#include "settings/graph_color.h"

namespace kestrova::station {

using settings::SettingKey;
using settings::StationSettings;

GraphSettings::GraphSettings(settings::SettingsModel& settings, GraphModel& pressure, GraphModel& temperature,
                             std::function<QDate()> today, QObject* parent)
    : QObject(parent), settings_(settings), pressure_(pressure), temperature_(temperature), today_(std::move(today)) {
  connect(&settings_, &settings::SettingsModel::changedKey, this, &GraphSettings::Changed);
  connect(&settings_, &settings::SettingsModel::loaded, this, &GraphSettings::ApplyAll);
}

void GraphSettings::ApplyAll() {
  for (SettingKey key :
       {SettingKey::PressureGraphHeader, SettingKey::PressureDateString, SettingKey::PressureGraphColor,
        SettingKey::PressureGraphWidth, SettingKey::PressureGraphStepped, SettingKey::PressureGraphDotted,
        SettingKey::TemperatureGraphHeader, SettingKey::TemperatureDateString, SettingKey::TemperatureGraphColor,
        SettingKey::TemperatureGraphWidth, SettingKey::TemperatureGraphStepped, SettingKey::TemperatureGraphDotted,
        SettingKey::MeasurementInterval})
    Changed(key);
}

double IntervalMsecs(int measurementInterval) {
  return std::max(0, measurement::MeasurementIntervalSeconds(measurementInterval)) * 1000.0;
}

void GraphSettings::Changed(SettingKey key) {
  const StationSettings& v = settings_.Values();
  switch (key) {
    case SettingKey::PressureGraphHeader: return pressure_.SetTitle(v.pressureGraphHeader);
    case SettingKey::TemperatureGraphHeader: return temperature_.SetTitle(v.temperatureGraphHeader);
    case SettingKey::PressureDateString:
      return pressure_.SetFooter(platform::DateLineText(v.pressureDateText, today_()));
    case SettingKey::TemperatureDateString:
      return temperature_.SetFooter(platform::DateLineText(v.temperatureDateText, today_()));
    case SettingKey::PressureGraphColor:
      return pressure_.SetColor(settings::ColorFromValue(v.pressureGraphColor).rgba());
    case SettingKey::TemperatureGraphColor:
      return temperature_.SetColor(settings::ColorFromValue(v.temperatureGraphColor).rgba());
    case SettingKey::PressureGraphWidth: return pressure_.SetLineWidth(v.pressureGraphWidth);
    case SettingKey::TemperatureGraphWidth: return temperature_.SetLineWidth(v.temperatureGraphWidth);
    case SettingKey::PressureGraphStepped: return pressure_.SetStairs(v.pressureGraphStepped);
    case SettingKey::TemperatureGraphStepped: return temperature_.SetStairs(v.temperatureGraphStepped);
    case SettingKey::PressureGraphDotted: return pressure_.SetDots(v.pressureGraphDotted);
    case SettingKey::TemperatureGraphDotted: return temperature_.SetDots(v.temperatureGraphDotted);
    case SettingKey::PressureGraphAutoScale: return ApplyAutomaticScaleSwitch(Quantity::Pressure);
    case SettingKey::TemperatureGraphAutoScale: return ApplyAutomaticScaleSwitch(Quantity::Temperature);
    case SettingKey::MeasurementInterval:
      pressure_.SetIntervalMsecs(IntervalMsecs(v.measurementInterval));
      return temperature_.SetIntervalMsecs(IntervalMsecs(v.measurementInterval));
    default: return;
  }
}

void GraphSettings::ApplyAutomaticScaleSwitch(Quantity quantity) {
  const StationSettings& v = settings_.Values();
  if (quantity == Quantity::Pressure) {
    if (v.pressureAutoScale && pressure_.Count() > 0) {
      pressure_.ApplyAutomaticScale();
    } else {
      pressure_.ApplyFixedLimits(v.pressureScaleMin, v.pressureScaleMax);
    }
    return;
  }
  if (v.temperatureAutoScale && temperature_.Count() > 0) {
    temperature_.ApplyAutomaticScale();
  } else {
    temperature_.ApplyFixedLimits(v.temperatureScaleMin, v.temperatureScaleMax);
  }
}

void GraphSettings::ApplyFixedLimits() {
  const StationSettings& v = settings_.Values();
  if (!v.pressureAutoScale) pressure_.ApplyFixedLimits(v.pressureScaleMin, v.pressureScaleMax);
  if (!v.temperatureAutoScale) temperature_.ApplyFixedLimits(v.temperatureScaleMin, v.temperatureScaleMax);
}

void GraphSettings::FollowData() {
  const StationSettings& v = settings_.Values();
  if (v.pressureAutoScale) pressure_.ApplyAutomaticScale();
  if (v.temperatureAutoScale) temperature_.ApplyAutomaticScale();
}

void GraphSettings::Prepare(const QDate& day) {
  const StationSettings& v = settings_.Values();
  pressure_.Prepare(day, v.pressureDateText, v.pressureScaleMin, v.pressureScaleMax);
  temperature_.Prepare(day, v.temperatureDateText, v.temperatureScaleMin, v.temperatureScaleMax);
}

}  // namespace kestrova::station
