/*
 * Implements the moving mirror's side of a light: the constructor sets pan and tilt decoding, then
 * takes the list's default mirror as template, and beam direction and rays come from
 * mirror-specific helpers. aimAt finds the mirror normal that sends the beam from the mirror
 * centre to the target, reads tilt from the normal's x component and pan from its y and z
 * components, and removes the body's own x turn from pan.
 */
#include "model/mmlight.h"

#include <cmath>

#include "geometry/beamaxis.h"
#include "geometry/transformation.h"
#include "model/objectlist.h"
#include "values/value.h"

namespace lmv {

namespace {

// Values just past ±1 from rounding would make asin and acos return NaN; e.g. 1.0000000001 becomes
// 1.
double snapUnit(double v) {
  if (nearlyEqual(v, 1)) return 1;
  if (nearlyEqual(v, -1)) return -1;
  return v;
}

}  // namespace

MMLight::MMLight(ObjectList& l, bool autoPatch) : Light(l) {
  typeLetter = 'm';
  pan->configure(1, 1, 0, 1.40625, 128, 0);
  tilt->configure(1, 1, 0, 0.625, 128, 0);
  pan->setValue(0);
  tilt->setValue(0);
  initFromTemplate(list.defaultMMLight.get(), autoPatch);
}

Light* MMLight::templateLight() const {
  return list.defaultMMLight.get();
}

Vec3 MMLight::beamDirection() const {
  return mirrorBeamAxis(getPan(), getTilt(), worldOrientation());
}

void MMLight::computeRays(const LightPose& p) {
  beam->computeMirrorRays(p, list.gobos);
}

PanTilt MMLight::aimAt(const Vec3& target) const {
  const PanTilt failed{-999, -999};
  // The mirror centre lies a quarter of the size x along the frame's x axis, truncated to an
  // integer: size 103 gives 25.
  const int m = getSize().x / 4;
  Transformation frame;
  setMirrorFrame(frame, worldOrientation());
  const Vec3 centre = worldPosition() + double(m) * frame.apply({1, 0, 0});
  Vec3 d = frame.applyInverse(centre - target);
  normalize(d);
  // n lies halfway between the frame's x axis and the direction from the target.
  Vec3 n = Vec3{1, 0, 0} + d;
  normalize(n);
  if (nearlyZero(n.y)) return failed;
  const double c = radToDeg(std::asin(n.x));
  // c = 45 gives tilt 0, c = 90 gives 90; anything above 180 wraps to the negative side.
  double tilt = (c - 45) * 2;
  if (tilt > 180) tilt -= 360;
  const double cosC = std::cos(degToRad(c));
  const double e = snapUnit(-n.z / cosC);
  const double l = snapUnit(n.y / cosC);
  double pan;
  // With e = -0.5 and l < 0, asin gives -30, so pan = -150.
  if (e >= 0)
    pan = radToDeg(std::acos(l));
  else if (l >= 0)
    pan = radToDeg(std::asin(e));
  else
    pan = -180 - radToDeg(std::asin(e));
  if (!std::isfinite(pan) || !std::isfinite(tilt)) return failed;
  // The mirror turns by pan plus the body's x angle, so the body's share comes off.
  const double ox = worldOrientation().x;
  // With ox = 30 and pan -170, pan becomes -200 and then wraps to 160.
  if (ox != 0) {
    pan -= ox;
    while (pan > 180) pan -= 360;
    while (pan < -180) pan += 360;
  }
  return {pan, tilt};
}

}  // namespace lmv
