// The chart of a tuning run: the position of each sample (vertical axis "Position (counts)")
// against its time (horizontal axis "Time (milliseconds)"). The position axis is scaled
// automatically or fixed from 0 to twice the position offset, in 10 divisions either way.
#pragma once

#include <QChartView>
#include <cstdint>
#include <string>
#include <vector>

class QLineSeries;
class QValueAxis;

namespace tuner {

class TunerChart : public QChartView {
 public:
  explicit TunerChart(QWidget* parent = nullptr);

  // The chart set-up: the position axis as the options say and, when the run has no samples,
  // the single point 0.
  void setUp(bool autoScale, int32_t positionOffset, bool noSamples);
  // Set-up, then one point per sample: time against position, each the number its text holds
  // (0 when it holds none).
  void plot(const std::vector<std::string>& timeTexts,
            const std::vector<std::string>& positionTexts, bool autoScale, int32_t positionOffset);
  // Puts the chart's image on the clipboard.
  void copyToClipboard();

  QLineSeries* series() const { return series_; }
  QValueAxis* timeAxis() const { return timeAxis_; }
  QValueAxis* positionAxis() const { return positionAxis_; }

 private:
  void scaleAxes();

  QLineSeries* series_;
  QValueAxis* timeAxis_;
  QValueAxis* positionAxis_;
  bool autoScale_ = false;
};

}  // namespace tuner
