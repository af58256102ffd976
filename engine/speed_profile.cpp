// Closed-form planning of the three-phase speed profile; no search and no iteration.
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

SpeedProfile buildProfile(const ProfileRequest& r) {
  SpeedProfile p;
  const double L = r.length;
  if (L < kShortestLength) return p;

  const double u = r.startSpeed;
  const double m = r.maxSpeed;
  const double a = r.acceleration;
  const double dt = r.timeDelta;
  const WholeSteps q{dt};

  // The end speed, at most what accelerating over the whole length reaches.
  double w = r.slowToEndSpeed ? r.endSpeed : m;
  w = std::min(w, std::sqrt(u * u + 2 * a * L));

  double d1 = 0;
  double d2 = 0;
  double d3 = 0;
  const double needed = std::abs(w * w - u * u) / (2 * L);
  if (needed >= a) {
    // Ramp: the whole length is needed to change from u to w.
    const double ramp = q(2 * L / (u + w));
    if (ramp > dt) {
      d1 = q(ramp / 2);
      d3 = ramp - d1;
    } else {
      d1 = d3 = dt;
    }
    const TwoPhases s = solveTwoPhases(L, d1, d3, u, w);
    p.a1 = s.first;
    p.a3 = s.second;
  } else {
    // Towards the maximum speed, cruise, then towards the end speed.
    p.a1 = m > u ? a : -a;
    p.a3 = m > w ? -a : a;
    d1 = q((m - u) / p.a1);
    d3 = q((w - m) / p.a3);
    double s1 = (m + u) * d1 / 2;
    const double s3 = (w + m) * d3 / 2;
    d2 = q((L - s1 - s3) / m);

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
  }
  p.t1 = d1;
  p.t2 = d1 + d2;
  p.total = d1 + d2 + d3;
  return p;
}

}  // namespace dri
