#include "refresh_counter.h"

#include <algorithm>
#include <cstdlib>

namespace zentaline {

std::int64_t RefreshCounter::Sample(std::uint64_t msc, std::int64_t stampNs) {
  if (m_anchored && msc > m_anchorMsc) {
    const std::int64_t time = m_anchorNs + static_cast<std::int64_t>(msc - m_anchorMsc) * m_period;
    const std::int64_t off = stampNs - time;
    if (std::llabs(off) <= m_period / 2) {
      m_outliers = 0;
      // Measured afresh from the anchor's first frame each time the span has doubled, so
      // that the stamps' jitter spreads over ever more frames.
      const std::uint64_t span = msc - m_measureMsc;
      if (span >= m_nextMeasure) {
        m_period = (stampNs - m_measureNs) / static_cast<std::int64_t>(span);
        m_nextMeasure *= 2;
      }
      m_anchorMsc = msc;
      m_anchorNs = time + off / kPhaseFollow;
      return m_anchorNs;
    }
    if (++m_outliers < kOutliersToAnchor) return time;
    const std::int64_t shown =
        (stampNs - m_measureNs) / static_cast<std::int64_t>(msc - m_measureMsc);
    if (shown >= kMinPeriodNs && shown <= kMaxPeriodNs) m_period = shown;
  }
  m_anchored = true;
  m_outliers = 0;
  m_anchorMsc = m_measureMsc = msc;
  m_anchorNs = m_measureNs = stampNs;
  m_nextMeasure = kFirstMeasureFrames;
  m_sampleSpan = 1;
  return stampNs;
}

std::uint64_t RefreshCounter::NextMsc(std::int64_t nowNs) const {
  const std::int64_t since = nowNs - m_anchorNs;
  return m_anchorMsc + (since > 0 ? static_cast<std::uint64_t>(since / m_period) : 0) + 1;
}

std::int64_t RefreshCounter::NextFrameNs(std::int64_t nowNs) const {
  if (!m_anchored) return nowNs + m_period;
  const std::int64_t since = nowNs - m_anchorNs;
  return m_anchorNs + (since < 0 ? 0 : since / m_period + 1) * m_period;
}

std::uint64_t RefreshCounter::TakeSampleSpan() {
  if (m_outliers > 0) return kSpanAfterOutlier;
  const std::uint64_t span = m_sampleSpan;
  m_sampleSpan = std::min(m_sampleSpan * 2, kMaxSampleSpan);
  return span;
}

}  // namespace zentaline
