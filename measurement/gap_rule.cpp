#include "measurement/gap_rule.h"

#include <algorithm>
#include <array>

namespace kestrova::measurement {

namespace {

// The upper median of up to kGapWindow steps; 0 for none.
double Median(std::array<double, kGapWindow>& steps, int count) {
  if (count == 0) return 0;
  std::nth_element(steps.begin(), steps.begin() + count / 2, steps.begin() + count);
  return steps[static_cast<size_t>(count / 2)];
}

}  // namespace

std::vector<bool> LineBreaks(std::span<const double> times, double intervalNowMsecs) {
  const size_t n = times.size();
  std::vector<bool> breaks(n, false);
  if (n < 2) return breaks;
  // steps[k] is the step from point k to point k + 1.
  std::vector<double> steps(n - 1);
  for (size_t k = 0; k + 1 < n; ++k) steps[k] = times[k + 1] - times[k];
  std::array<double, kGapWindow> window{};
  for (size_t k = 0; k < steps.size(); ++k) {
    int count = 0;
    for (size_t j = k; j > 0 && count < kGapWindow; --j) window[static_cast<size_t>(count++)] = steps[j - 1];
    const double before = Median(window, count);
    count = 0;
    for (size_t j = k + 1; j < steps.size() && count < kGapWindow; ++j) window[static_cast<size_t>(count++)] = steps[j];
    const double after = count > 0 ? Median(window, count) : std::max(0.0, intervalNowMsecs);
    const double interval = std::max(before, after);
    breaks[k + 1] = interval > 0 && steps[k] > kGapIntervals * interval;
  }
  return breaks;
}

}  // namespace kestrova::measurement
