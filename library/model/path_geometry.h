// Path geometry: the points the motors follow for a linear path with rounded corners and for an
// arc path (partial arc, full circle or helix in any plane). All geometry is done in one length
// unit, every axis scaled by the pitch ratio of its motor; the points come back in counts.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "library/model/vector_math.h"

namespace korrin {

class GeometryPoints;
class NodePath;

// Points per turn of an arc, a circle or a helix, and of every rounded corner.
inline constexpr int kArcPointsPerTurn = 50;

// The polyline of a linear path in which every inner corner where an arc of cornerRadius (scaled
// counts) fits is replaced by its first tangent point and 50 arc points, the last one on the
// outgoing segment. A corner's free incoming length is measured from the previous corner's
// second tangent point. Corners that do not fit, lie on a straight line, or meet radius 0 keep a
// copy of their point, with their log lines. The lengths and angles are those of the path's
// points as they stand now, computed on a copy of its own. The result is keyed like the input,
// which stays unchanged; maxSpeed is only logged.
std::shared_ptr<NodePath> generateConnectedPath(const NodePath& linearPath, double maxSpeed,
                                                double cornerRadius);

// The points of an arc path given by its named points "center", "start", "end", "direction",
// "pitch" and "rotations" (world axis 1 of the last two): a copy of "start", then 50 points per
// turn, rising by the pitch per turn along the side of the plane that faces +Z (along the plane's
// normal for a vertical plane). A full circle or helix of `rotations` turns when "end" lies at the
// angle of "start", otherwise one partial arc. Centre, start and end nearly on one line take the
// plane from the direction point. A missing named point fails with object variable not set (91);
// a plane that cannot be defined gives no points and an Error line; an arc without a direction
// or without a radius gives the start point alone and a warning. Keyed like the arc path. The
// geometry is done in the current coordinate system, or in the one given (the result's axes are
// then those of that system).
std::shared_ptr<NodePath> generateArcPath(const NodePath& arcPath);
std::shared_ptr<NodePath> generateArcPath(const NodePath& arcPath, int16_t system);

// The same two geometries appended to plain points of the current coordinate system (world or
// user), for sampling: the same points and lengths, the same warnings and errors, without the
// developer lines (the sampling takes this way only while they are not logged).
void appendConnectedGeometry(GeometryPoints& points, const NodePath& linearPath, double maxSpeed,
                             double cornerRadius);
void appendArcGeometry(GeometryPoints& points, const NodePath& arcPath);

// Appends the points of an arc in the plane frame (its plane parallel to XY, heights along Z, in
// scaled counts) around center from the angle of start to the angle of end, in the turn that
// direction shows: 50 points per turn on the circle through start, the start itself left out.
// The same angle for start and end makes `rotations` full turns, rising by pitch per turn from
// the height of start; any other end makes one partial arc and writes 1 into rotations. Returns
// without points after its warning when the direction or, for a partial arc, the radius is
// missing.
void generateArcSegment(std::vector<Vector3>& points, const Vector3& center, const Vector3& start,
                        const Vector3& end, const Vector3& direction, double pitch,
                        int16_t& rotations);

}  // namespace korrin
