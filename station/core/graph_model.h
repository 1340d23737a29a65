// What one day graph shows, kept in the station's core: the day record's
// points from where the graph starts (a new day or "Clear Graph" moves the
// start to the record's end), the title and date line, the look of the line
// and the vertical axis the program sets. The on-screen graph, the day files
// and the upload pictures all draw from it.
//
// The vertical axis refuses a minimum above its current maximum and a
// maximum below its current minimum.
#pragma once

#include <QDate>
#include <QLocale>
#include <QObject>
#include <QRgb>
#include <QString>

#include "station/cycle/day_record.h"
#include "station/pictures/graph_painter.h"

namespace kestrova::station {

enum class Quantity { Pressure, Temperature };

// Vertical ranges used when the settings' limits are equal or reversed.
inline constexpr int kPressureDefaultMinimum = 700;
inline constexpr int kPressureDefaultMaximum = 1100;
inline constexpr int kTemperatureDefaultMinimum = -40;
inline constexpr int kTemperatureDefaultMaximum = 80;

class GraphModel : public QObject {
  Q_OBJECT
 public:
  // As designed: the pressure graph titled "Barometric Pressure (hPa.)" on
  // 600..1200, the temperature graph "Sensor Temperature (°C.)" on -50..80,
  // both with the date line "03-02-2012" until they are prepared.
  GraphModel(const DayRecord& record, Quantity quantity, QObject* parent = nullptr);

  Quantity Which() const { return quantity_; }
  // 0 for the pressure graph, 2 for the temperature graph.
  int LeftMarginPercent() const { return quantity_ == Quantity::Pressure ? 0 : 2; }

  // --- the points ---------------------------------------------------------
  pictures::GraphSeries Series() const;
  int Count() const { return record_.Count() - first_; }
  // Lowest and highest value shown; 0 without points.
  double MinValue() const { return minValue_; }
  double MaxValue() const { return maxValue_; }

  // --- texts and look -------------------------------------------------------
  const QString& Title() const { return title_; }
  void SetTitle(const QString& title);
  const QString& Footer() const { return footer_; }  // the date line
  void SetFooter(const QString& footer);
  const pictures::GraphLook& Look() const { return look_; }
  void SetColor(QRgb color);  // the whole line, points drawn already included
  void SetLineWidth(int pixels);
  void SetStairs(bool on);
  void SetDots(bool on);  // 4 x 4 round markers
  // The measurement interval set now (0: none); the line breaks where the
  // points' own spacing says measurements are missing (measurement/gap_rule.h).
  void SetIntervalMsecs(double interval);

  // --- the vertical axis ----------------------------------------------------
  double AxisMinimum() const { return axisMin_; }
  double AxisMaximum() const { return axisMax_; }
  // The design range, set as a whole without the axis rule; minimum >
  // maximum is ignored.
  void SetDesignRange(double minimum, double maximum);
  // Each returns false, and changes nothing, when the axis refuses the value.
  bool SetAxisMinimum(double minimum);
  bool SetAxisMaximum(double maximum);
  // The minimum, then the maximum; a step the axis refuses ends the change.
  bool ApplyAxisRange(double minimum, double maximum);
  // Fixed limits: applied only when bottom < top.
  bool ApplyFixedLimits(int bottom, int top);
  // With at least one point, the axis runs from the lowest value - 1 to the
  // highest + 1, the two ends set in the order the axis accepts.
  bool ApplyAutomaticScale();
  // The whole series on the program's axis.
  pictures::GraphRanges FullRanges() const;

  // A new day, or "Clear Graph": no point is shown from here on, the date
  // line names `day`, and the axis takes the limits when bottom < top,
  // otherwise the defaults.
  void Prepare(const QDate& day, const QString& dateText, int bottom, int top,
               const QLocale& locale = QLocale::system());
  // Title, date line, look and axis of `other` (a graph drawn for another day).
  void CopyLook(const GraphModel& other);

 signals:
  // Something that is drawn changed.
  void changed();
  // The graph was emptied for a new day or by "Clear Graph".
  void prepared();

 private:
  void Follow();
  void Restart();

  const DayRecord& record_;
  Quantity quantity_;
  int first_ = 0;    // the record's index of the first point shown
  int counted_ = 0;  // points taken into the extremes, from first_
  double minValue_ = 0, maxValue_ = 0;
  double minTime_ = 0, maxTime_ = 0;
  QString title_;
  QString footer_;
  pictures::GraphLook look_;
  double axisMin_ = 0, axisMax_ = 100;
};

}  // namespace kestrova::station
