#include "refresh_counter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace zentaline {

namespace {

std::int64_t Median(std::vector<std::int64_t>& values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

}  // namespace

std::int64_t RefreshCounter::Sample(std::uint64_t msc, std::int64_t stampNs) {
  const Stamp stamp{msc, stampNs};
  if (m_count == 0) {
    Restart(stamp);
    return m_anchorNs;
  }
  // A frame no later than the newest kept tells nothing new.
  const std::uint64_t newest =
      m_farOff > 0 ? m_farOffStamps[static_cast<std::size_t>(m_farOff - 1)].msc
                   : Kept(m_count - 1).msc;
  if (msc <= newest) return TimeOf(msc);
  if (std::llabs(stampNs - FittedTime(msc, m_period)) > m_period / kFarOffShare) {
    m_farOffStamps[static_cast<std::size_t>(m_farOff)] = stamp;
    if (++m_farOff < kFarOffToRestart) return TimeOf(msc);
    // The far-off stamps agree with each other, not with the fit: it starts again from
    // them, and the frames told go where it puts them.
    Restart(m_farOffStamps[0]);
    for (int i = 1; i < kFarOffToRestart; ++i) Add(m_farOffStamps[static_cast<std::size_t>(i)]);
    m_period = FittedPeriod();
    m_anchorMsc = msc;
    m_anchorNs = FittedTime(msc, m_period);
    return m_anchorNs;
  }
  m_farOff = 0;
  Add(stamp);
  const std::int64_t told = TimeOf(msc);
  m_period = FittedPeriod();
  std::int64_t shift = FittedTime(msc, m_period) - told;
  if (KeptSpan() >= kSettledFrames) shift = std::clamp(shift, -kMaxShiftNs, kMaxShiftNs);
  m_anchorMsc = msc;
  m_anchorNs = told + shift;
  return m_anchorNs;
}

void RefreshCounter::Restart(const Stamp& first) {
  m_first = 0;
  m_count = 0;
  m_farOff = 0;
  m_sampleSpan = 1;
  Add(first);
  m_anchorMsc = first.msc;
  m_anchorNs = first.ns;
}

void RefreshCounter::Add(const Stamp& stamp) {
  if (m_count < kHistory) {
    m_samples[(m_first + m_count++) % kHistory] = stamp;
  } else {
    m_samples[m_first] = stamp;
    m_first = (m_first + 1) % kHistory;
  }
}

std::int64_t RefreshCounter::FittedPeriod() const {
  // The longest spans tell the period best: their stamps' jitter spreads over the most
  // frames.
  const std::uint64_t minFrames = std::max(kMinSlopeFrames, KeptSpan() / 2);
  std::vector<std::int64_t> slopes;
  for (std::size_t i = 0; i < m_count; ++i) {
    for (std::size_t j = i + 1; j < m_count; ++j) {
      const Stamp& a = Kept(i);
      const Stamp& b = Kept(j);
      if (b.msc <= a.msc || b.msc - a.msc < minFrames) continue;
      slopes.push_back((b.ns - a.ns) / static_cast<std::int64_t>(b.msc - a.msc));
    }
  }
  if (slopes.empty()) return m_period;
  const std::int64_t median = Median(slopes);
  // Then a least-squares line through the samples near the median's line, which a few
  // far off do not pull: among the rest it uses every stamp, not the middle one alone.
  const std::uint64_t last = Kept(m_count - 1).msc;
  const std::int64_t at = FittedTime(last, median);
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < m_count; ++i) {
    const Stamp& s = Kept(i);
    const double x = -static_cast<double>(last - s.msc);
    const double y = static_cast<double>(s.ns - at);
    if (std::abs(y - x * static_cast<double>(median)) > static_cast<double>(median / kNearShare))
      continue;
    n += 1;
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
  }
  const double spread = n * sxx - sx * sx;
  std::int64_t period = median;
  if (n >= 3 && spread > 0)
    period = static_cast<std::int64_t>(std::llround((n * sxy - sx * sy) / spread));
  return std::clamp(period, kMinPeriodNs, kMaxPeriodNs);
}

std::int64_t RefreshCounter::FittedTime(std::uint64_t msc, std::int64_t period) const {
  std::vector<std::int64_t> times;
  times.reserve(m_count);
  for (std::size_t i = 0; i < m_count; ++i)
    times.push_back(Along(Kept(i).ns, Kept(i).msc, msc, period));
  return Median(times);
}

std::uint64_t RefreshCounter::NextMsc(std::int64_t nowNs) const {
  const std::int64_t since = nowNs - m_anchorNs;
  return m_anchorMsc + (since < 0 ? 0 : static_cast<std::uint64_t>(since / m_period) + 1);
}

std::int64_t RefreshCounter::NextFrameNs(std::int64_t nowNs) const {
  if (m_count == 0) return nowNs + m_period;
  const std::int64_t since = nowNs - m_anchorNs;
  return m_anchorNs + (since < 0 ? 0 : since / m_period + 1) * m_period;
}

std::uint64_t RefreshCounter::TakeSampleSpan() {
  if (m_farOff > 0) return kSpanAfterFarOff;
  const std::uint64_t span = m_sampleSpan;
  const std::uint64_t most = KeptSpan() >= kSettledFrames ? kMaxSampleSpan : kSpanUntilSettled;
  m_sampleSpan = std::min(m_sampleSpan * 2, most);
  return std::min(span, most);
}

}  // namespace zentaline
