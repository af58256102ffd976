// The run's chart on Qt Charts.
#include "tuner/tuner_chart.h"

#include <QApplication>
#include <QChart>
#include <QClipboard>
#include <QLineSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "tuner/gain_fields.h"

namespace tuner {
namespace {

// Both axes use it, with kDivisions + 1 ticks, since a tick stands at either end.
constexpr int kDivisions = 10;

// A range from below the lowest to above the highest value in kDivisions steps of 1, 2 or 5
// times a power of ten, whole numbers (times and positions are counted in whole units).
std::pair<double, double> niceRange(double lowest, double highest) {
  // Equal values would give a step of 0, whose logarithm is not finite.
  if (highest <= lowest) highest = lowest + 1;
  const double raw = (highest - lowest) / kDivisions;
  // At least 1, which keeps the steps whole. For 0 to 730 the raw step is 73 and the magnitude 10;
  // steps 10, 20 and 50 reach only 500, so the next round's 100 gives 0 to 1000.
  double magnitude = std::max(1.0, std::pow(10.0, std::floor(std::log10(raw))));
  for (;;) {
    for (double factor : {1.0, 2.0, 5.0}) {
      const double step = factor * magnitude;
      const double low = std::floor(lowest / step) * step;
      // Rounding the low end down can leave the top short: for 95 to 194 a step of 10 covers 90 to
      // 190, so 20 is taken, giving 80 to 280.
      if (low + kDivisions * step >= highest) return {low, low + kDivisions * step};
    }
    magnitude *= 10;
  }
}

}  // namespace

TunerChart::TunerChart(QWidget* parent)
    : QChartView(parent),
      series_(new QLineSeries),
      timeAxis_(new QValueAxis),
      positionAxis_(new QValueAxis) {
  setObjectName("chart");
  // The view's own chart: a chart set in its place would leave this one to nobody.
  QChart* chart = this->chart();
  chart->legend()->hide();
  chart->addSeries(series_);
  timeAxis_->setTitleText("Time (milliseconds)");
  timeAxis_->setLabelFormat("%d");
  positionAxis_->setTitleText("Position (counts)");
  positionAxis_->setLabelFormat("%d");
  chart->addAxis(timeAxis_, Qt::AlignBottom);
  chart->addAxis(positionAxis_, Qt::AlignLeft);
  // An axis can be attached only once the series and the axis both belong to the chart.
  series_->attachAxis(timeAxis_);
  series_->attachAxis(positionAxis_);
  setRenderHint(QPainter::Antialiasing);
  setUp(false, 500, true);
}

void TunerChart::setUp(bool autoScale, int32_t positionOffset, bool noSamples) {
  autoScale_ = autoScale;
  positionAxis_->setTickCount(kDivisions + 1);
  if (!autoScale) {
    const double end = 2.0 * positionOffset;
    // A negative offset gives a range from twice the offset up to 0, and an offset of 0 gives 0 to
    // 1, so the axis is never without length.
    positionAxis_->setRange(std::min(0.0, end), std::max(0.0, end) + (end == 0 ? 1 : 0));
  }
  if (noSamples) series_->replace(QList<QPointF>{QPointF(0, 0)});
  scaleAxes();
}

void TunerChart::plot(const std::vector<std::string>& timeTexts,
                      const std::vector<std::string>& positionTexts, bool autoScale,
                      int32_t positionOffset) {
  setUp(autoScale, positionOffset, positionTexts.empty());
  QList<QPointF> points;
  const size_t rows = timeTexts.size();
  points.reserve(static_cast<qsizetype>(rows));
  for (size_t r = 0; r < rows; ++r) {
    // The times decide the number of points; a time without a position is drawn at 0.
    const double position = r < positionTexts.size() ? numberAtStart(positionTexts[r]) : 0;
    points.append(QPointF(numberAtStart(timeTexts[r]), position));
  }
  if (!points.isEmpty()) series_->replace(points);
  // setUp scaled the axes to the points of the run before, so they are scaled again for these.
  scaleAxes();
}

void TunerChart::scaleAxes() {
  const QList<QPointF> points = series_->points();
  double lastTime = 0;
  double lowest = 0;
  double highest = 0;
  // The first point sets both bounds, so positions from 480 to 520 are not stretched down to 0.
  // The time axis does start at 0.
  bool first = true;
  for (const QPointF& p : points) {
    lastTime = std::max(lastTime, p.x());
    lowest = first ? p.y() : std::min(lowest, p.y());
    highest = first ? p.y() : std::max(highest, p.y());
    first = false;
  }
  const auto [timeFrom, timeTo] = niceRange(0, lastTime);
  timeAxis_->setRange(timeFrom, timeTo);
  timeAxis_->setTickCount(kDivisions + 1);
  if (autoScale_) {
    const auto [low, high] = niceRange(lowest, highest);
    positionAxis_->setRange(low, high);
  }
}

void TunerChart::copyToClipboard() {
  QApplication::clipboard()->setImage(grab().toImage());
}

}  // namespace tuner
