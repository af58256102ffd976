// The geometry functions as members of the library's Utils object, for scripts and late-bound
// callers: the vector and matrix members on automation arrays and the point-geometry members.
#pragma once

#include "platform/member_table.h"

namespace korrin {

// Adds getIdentityMatrix, multiplyMatrices, getIdentityVector, vectorFromTwoNodes,
// vectorCrossProduct, vectorDotProduct, vectorLength and matrixToString.
void addVectorMatrixMembers(tavlo::ClassInfo& info);
// Adds distanceBetweenNodes, getNodeOnPath, getCenterOfThreePointCircle, slopeOfLine, acos, asin,
// atan, radToDegree, degreeToRadian, whichQuadrant, vectorTriangleAreaTwoDimension and
// scalarTriangleAreaThreeDimension.
void addPointGeometryMembers(tavlo::ClassInfo& info);
// The table with both groups added.
tavlo::ClassInfo withGeometryMembers(tavlo::ClassInfo info);

}  // namespace korrin
