// Closed-form planning of the three-phase speed profile; no search and no iteration. A planned
// profile whose sampled distance would step backwards is replaced by the nearest one that runs
// forward at every sample.
#include "engine/speed_profile.h"

#include <algorithm>
#include <cmath>

namespace dri {

namespace {

// Lengths below this are a path of a single point.
constexpr double kShortestLength = 1e-10;

// The smallest whole multiple of the time step that is not below x.
struct WholeSteps {
  double dt;
  double operator()(double x) const { return std::ceil(x / dt) * dt; }
};

}  // namespace

TwoPhases solveTwoPhases(double length, double t1, double t2, double va, double vb) {
  const double middle = (2 * length - t1 * va - t2 * vb) / (t1 + t2);
  return {middle, (middle - va) / t1, (vb - middle) / t2};
}

namespace {

// Ramp: the speed changes straight from u to the end speed w over the whole length, in two
// phases of whole steps (one step each when the change takes a step or less).
SpeedProfile rampProfile(const ProfileRequest& r, double w) {
  const double L = r.length;
  const double u = r.startSpeed;
  const double dt = r.timeDelta;
  const WholeSteps q{dt};
  const double ramp = q(2 * L / (u + w));
  double d1 = dt;
  double d3 = dt;
  if (ramp > dt) {
    d1 = q(ramp / 2);
    d3 = ramp - d1;
  }
  const TwoPhases s = solveTwoPhases(L, d1, d3, u, w);
  SpeedProfile p;
  p.t1 = p.t2 = d1;
  p.total = d1 + d3;
  p.a1 = s.first;
  p.a3 = s.second;
  return p;
}

// The three-phase plan: towards the maximum speed, cruise, towards the end speed w, with the
// whole-step durations and the two-phase solutions that make it end exactly; the ramp when the
// whole length is needed to change from u to w.
SpeedProfile plannedProfile(const ProfileRequest& r, double w) {
  const double L = r.length;
  const double u = r.startSpeed;
  const double m = r.maxSpeed;
  const double a = r.acceleration;
  const double dt = r.timeDelta;
  const WholeSteps q{dt};

  const double needed = std::abs(w * w - u * u) / (2 * L);
  if (needed >= a) return rampProfile(r, w);

  // Towards the maximum speed, cruise, then towards the end speed.
  SpeedProfile p;
  p.a1 = m > u ? a : -a;
  p.a3 = m > w ? -a : a;
  double d1 = q((m - u) / p.a1);
  double d3 = q((w - m) / p.a3);
  double s1 = (m + u) * d1 / 2;
  const double s3 = (w + m) * d3 / 2;
  double d2 = q((L - s1 - s3) / m);

  if (d1 == 0 && d3 == 0) {
    // Start, top and end speed are equal: split the cruise in two.
    d1 = q(d2 / 2);
    d2 = d2 - d1;
    if (d2 == 0) d2 = dt;
    d3 = 0;
    const TwoPhases s = solveTwoPhases(L, d1, d2, u, w);
    p.a1 = s.first;
    p.a2 = s.second;
    p.a3 = 0;
  } else if (d1 == 0) {
    if (d2 <= 0) {
      d2 = q(d3 / 2);
      d3 = d3 - d2;
      if (d3 == 0) d3 = dt;
    }
    const TwoPhases s = solveTwoPhases(L, d2, d3, u, w);
    p.a1 = 0;
    p.a2 = s.first;
    p.a3 = s.second;
  } else if (d3 == 0) {
    if (d2 <= 0) {
      d2 = q(d1 / 2);
      d1 = d1 - d2;
      if (d1 == 0) d1 = dt;
    }
    const TwoPhases s = solveTwoPhases(L, d1, d2, u, w);
    p.a1 = s.first;
    p.a2 = s.second;
    p.a3 = 0;
  } else if (d2 > 0) {
    // Full trapezoid: the cruise carries the correction that the whole steps need.
    p.a1 = (m - u) / d1;
    const TwoPhases s = solveTwoPhases(L - s1, d2, d3, m, w);
    p.a2 = s.first;
    p.a3 = s.second;
  } else {
    // The cruise vanished: the speed turns at a peak (or a valley) between u and w.
    if (p.a1 * p.a3 < 0) {
      s1 = (2 * p.a1 * L + w * w - u * u) / (4 * p.a1);
      double peak = 0;
      const double peakSquared = u * u + 2 * p.a1 * s1;
      if (p.a1 < 0 && !(peakSquared >= m * m)) {
        // A valley below the maximum speed means the unrounded motion does cruise at it; only
        // the whole-step rounding of the phases removed the cruise. The speed turns at the
        // maximum speed then, never below it (nor at the root of a negative number).
        peak = m;
        s1 = (m * m - u * u) / (2 * p.a1);
      } else {
        peak = std::sqrt(peakSquared);
      }
      // When the needed acceleration lies within rounding of the limit, the turn sits at the
      // start or the end; each phase still takes at least one step, or the other phase would
      // have to start from a speed the path does not have.
      d1 = q((peak - u) / p.a1);
      if (!(d1 > 0)) d1 = dt;
      d3 = q(2 * (L - s1) / (peak + w));
      if (!(d3 > 0)) d3 = dt;
    }
    d2 = 0;
    p.a2 = 0;
    const TwoPhases s = solveTwoPhases(L, d1, d3, u, w);
    p.a1 = s.first;
    p.a3 = s.second;
  }
  p.t1 = d1;
  p.t2 = d1 + d2;
  p.total = d1 + d2 + d3;
  return p;
}

// Whether every sample of the profile lies at or after the one before. A step of constant
// acceleration from speed v to v' advances (v + v') * dt / 2; along one phase these sums change
// linearly, so the first and the last step of each phase are the ones to test. The middle speed
// of a two-phase solution may dip below zero between samples; only the samples count.
bool samplesRunForward(const SpeedProfile& p, double startSpeed, double dt) {
  const double durations[] = {p.t1, p.t2 - p.t1, p.total - p.t2};
  const double accelerations[] = {p.a1, p.a2, p.a3};
  double v = startSpeed;
  double scale = std::abs(v);
  double lowest = 0;
  for (int phase = 0; phase < 3; ++phase) {
    if (!(durations[phase] > 0)) continue;
    const double change = accelerations[phase] * dt;  // speed change of one step
    const double end = v + accelerations[phase] * durations[phase];
    lowest = std::min({lowest, 2 * v + change, 2 * end - change});
    scale = std::max(scale, std::abs(end));
    v = end;
  }
  // Sums that are zero but for rounding do not count as a step back.
  return lowest >= -1e-12 * scale;
}

// The nearest profile that runs forward when the plan steps back: the turn speed is given up
// and the speed changes straight from u to w (the ramp). A ramp of two steps or more never falls
// below zero speed; one of a step each runs forward while the length covers at least half a step
// at the difference of the two speeds. Shorter than that, no forward path ends at w: one step
// covers the length, and the end speed is what that step reaches.
SpeedProfile forwardProfile(const ProfileRequest& r, double w) {
  const SpeedProfile ramp = rampProfile(r, w);
  if (samplesRunForward(ramp, r.startSpeed, r.timeDelta)) return ramp;
  const double dt = r.timeDelta;
  SpeedProfile p;
  p.t1 = p.t2 = p.total = dt;
  p.a1 = (2 * r.length / dt - 2 * r.startSpeed) / dt;
  return p;
}

}  // namespace

SpeedProfile buildProfile(const ProfileRequest& r) {
  const double L = r.length;
  if (L < kShortestLength) return {};
  const double u = r.startSpeed;
  // The end speed, at most what accelerating over the whole length reaches.
  double w = r.slowToEndSpeed ? r.endSpeed : r.maxSpeed;
  w = std::min(w, std::sqrt(u * u + 2 * r.acceleration * L));

  const SpeedProfile planned = plannedProfile(r, w);
  if (samplesRunForward(planned, u, r.timeDelta)) return planned;
  return forwardProfile(r, w);
}

}  // namespace dri
