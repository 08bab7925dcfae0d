#pragma once

#include <cstdint>

// A display's refreshes as its frame counter (MSC) and the counter's time stamps tell them,
// sampled now and then: the time of any frame number, the period, and the next frame after
// a moment. The stamps jitter (an X server stamps a frame when it wakes for it), so the
// period is measured over ever longer spans from an anchor frame, and the frames' phase
// moves only part of the way towards each stamp. A stamp far off the count now and then is
// ignored; a run of them (a new mode, another output, a first guess of the period far off)
// starts a new anchor with the period the frames since the last one show. Times are
// nanoseconds of the steady clock; it knows nothing of the server it is fed from.
namespace zentaline {

class RefreshCounter {
 public:
  // Frames far off the count, in a row, before a new anchor is taken.
  static constexpr int kOutliersToAnchor = 3;
  // The first measure of the period spans this many frames; until then the period is the
  // guess.
  static constexpr std::uint64_t kFirstMeasureFrames = 16;
  // The share (1 / this) of a stamp's distance from the count's time by which the phase
  // moves towards it.
  static constexpr std::int64_t kPhaseFollow = 16;
  // The periods a new anchor may take from the frames: 1,000 Hz to 1 Hz.
  static constexpr std::int64_t kMinPeriodNs = 1'000'000;
  static constexpr std::int64_t kMaxPeriodNs = 1'000'000'000;
  // Samples this many frames apart at the most, once the period is known well.
  static constexpr std::uint64_t kMaxSampleSpan = 60;
  // Frames until the next sample after a stamp far off the count.
  static constexpr std::uint64_t kSpanAfterOutlier = 8;

  explicit RefreshCounter(std::int64_t guessPeriodNs) : m_period(guessPeriodNs) {}

  // The stamp `stampNs` of frame `msc`; returns the time that frame is taken to have.
  std::int64_t Sample(std::uint64_t msc, std::int64_t stampNs);

  bool Anchored() const { return m_anchored; }
  std::int64_t PeriodNs() const { return m_period; }
  // The first frame after `nowNs`: its number and its time. Before any sample, one period
  // from now.
  std::uint64_t NextMsc(std::int64_t nowNs) const;
  std::int64_t NextFrameNs(std::int64_t nowNs) const;
  // How many frames from now the next sample should be: soon after a new anchor, then
  // ever further apart up to kMaxSampleSpan; a few frames after a stamp far off the count.
  std::uint64_t TakeSampleSpan();

 private:
  bool m_anchored = false;
  std::int64_t m_period;
  // The frame that times count from, and its time.
  std::uint64_t m_anchorMsc = 0;
  std::int64_t m_anchorNs = 0;
  // The frame the period is measured from, with its stamp, and the span of the next
  // measure.
  std::uint64_t m_measureMsc = 0;
  std::int64_t m_measureNs = 0;
  std::uint64_t m_nextMeasure = kFirstMeasureFrames;
  int m_outliers = 0;
  std::uint64_t m_sampleSpan = 1;
};

}  // namespace zentaline
