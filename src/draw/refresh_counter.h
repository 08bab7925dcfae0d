#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// A display's refreshes as its frame counter (MSC) and the counter's time stamps tell them,
// sampled now and then: the time of any frame number, the period, and the next frame after
// a moment. The stamps jitter (an X server stamps a frame when it wakes for it, and a frame
// asked for once it has begun is answered at once, stamped with no frame's time), so the
// period and the phase are fitted to the last samples in ways a few stamps far off do not
// move: the period is the least-squares slope of the samples near the line of the median
// slope, the phase the median of the samples' offsets from it. A stamp far off the fit is
// left out; a run of them (a new mode, another output, a first guess of the period far
// off) starts the fit again. The frames told move towards a new fit by a small step per
// sample, so that a correction never shows as a jump in the motion. Times are nanoseconds
// of the steady clock; it knows nothing of the server it is fed from.
namespace zentaline {

class RefreshCounter {
 public:
  // Samples the fit keeps.
  static constexpr std::size_t kHistory = 12;
  // The period is the median of the slopes between samples at least half the kept span
  // apart, and at least this many frames; until two are, it stays the guess.
  static constexpr std::uint64_t kMinSlopeFrames = 8;
  // The least-squares line of the period takes the samples within a period divided by
  // this of the median's line.
  static constexpr std::int64_t kNearShare = 8;
  // A stamp further than a period divided by this from the fit is far off.
  static constexpr std::int64_t kFarOffShare = 4;
  // Stamps far off the fit, in a row, before it starts again.
  static constexpr int kFarOffToRestart = 3;
  // Frames the kept samples span before the fit counts as settled; until then the frames
  // told follow it at once, and samples come at most kSpanUntilSettled frames apart.
  static constexpr std::uint64_t kSettledFrames = 60;
  static constexpr std::uint64_t kSpanUntilSettled = 8;
  // Once settled, the most the frames told move per sample towards the fit. Below a third
  // of a step's time at the fastest even speed the motion shows nothing of it.
  static constexpr std::int64_t kMaxShiftNs = 250'000;
  // The periods a fit may give: 1,000 Hz to 1 Hz.
  static constexpr std::int64_t kMinPeriodNs = 1'000'000;
  static constexpr std::int64_t kMaxPeriodNs = 1'000'000'000;
  // Samples this many frames apart at the most.
  static constexpr std::uint64_t kMaxSampleSpan = 60;
  // Frames until the next sample after a stamp far off the fit.
  static constexpr std::uint64_t kSpanAfterFarOff = 8;

  explicit RefreshCounter(std::int64_t guessPeriodNs) : m_period(guessPeriodNs) {}

  // The stamp `stampNs` of frame `msc`; returns the time that frame is taken to have.
  std::int64_t Sample(std::uint64_t msc, std::int64_t stampNs);

  bool Anchored() const { return m_count > 0; }
  std::int64_t PeriodNs() const { return m_period; }
  // The first frame after `nowNs`: its number and its time. Before any sample, one period
  // from now.
  std::uint64_t NextMsc(std::int64_t nowNs) const;
  std::int64_t NextFrameNs(std::int64_t nowNs) const;
  // How many frames from now the next sample should be: soon after the fit starts, a few
  // frames apart until it has settled, then ever further apart up to kMaxSampleSpan; a few
  // frames after a stamp far off the fit.
  std::uint64_t TakeSampleSpan();

 private:
  struct Stamp {
    std::uint64_t msc;
    std::int64_t ns;
  };

  void Restart(const Stamp& first);
  void Add(const Stamp& stamp);
  const Stamp& Kept(std::size_t i) const { return m_samples[(m_first + i) % kHistory]; }
  std::uint64_t KeptSpan() const { return m_count > 1 ? Kept(m_count - 1).msc - Kept(0).msc : 0; }
  // From the samples kept: the period (`m_period` while no two are far enough apart) and
  // the time of frame `msc` at `period`.
  std::int64_t FittedPeriod() const;
  std::int64_t FittedTime(std::uint64_t msc, std::int64_t period) const;
  static std::int64_t Along(std::int64_t ns, std::uint64_t from, std::uint64_t to,
                            std::int64_t period) {
    return ns + (static_cast<std::int64_t>(to) - static_cast<std::int64_t>(from)) * period;
  }
  std::int64_t TimeOf(std::uint64_t msc) const {
    return Along(m_anchorNs, m_anchorMsc, msc, m_period);
  }

  std::int64_t m_period;
  // The frames told: frame `m_anchorMsc` at `m_anchorNs`, one every `m_period`. They may
  // lag behind the fit's own times (FittedTime), which the kept samples give.
  std::uint64_t m_anchorMsc = 0;
  std::int64_t m_anchorNs = 0;
  // The samples of the fit, oldest first from `m_first`, `m_count` of them.
  std::array<Stamp, kHistory> m_samples{};
  std::size_t m_first = 0;
  std::size_t m_count = 0;
  // The stamps far off the fit since the last that was not.
  std::array<Stamp, kFarOffToRestart> m_farOffStamps{};
  int m_farOff = 0;
  std::uint64_t m_sampleSpan = 1;
};

}  // namespace zentaline
