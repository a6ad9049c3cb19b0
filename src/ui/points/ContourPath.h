#pragma once
// The smooth line drawn through a contour's points: a Catmull-Rom spline
// written as cubic Bezier segments.
#include <QPainterPath>
#include <QPointF>

#include <vector>

namespace pointedit {

// Each segment Pi -> Pi+1 has the control points Pi + Ti / 3 and
// Pi+1 - Ti+1 / 3 with the tangent Ti = (Pi+1 - Pi-1) / 2. An open curve
// takes (P1 - P0) / 2 and (Pn-1 - Pn-2) / 2 at its ends; a closed one wraps
// around and closes the path. Fewer than two points give an empty path.
QPainterPath smoothCurve(const std::vector<QPointF>& points, bool closed);

}  // namespace pointedit
