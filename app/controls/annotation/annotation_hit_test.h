#pragma once

#include "app/models/annotation.h"

namespace pictarra::app {

// Whether `point` touches `annotation`, with a few pixels of slack around the drawn mark; what
// the eraser removes.
bool annotationHitTest(const Annotation &annotation, QPointF point);

// Distance from `p` to the segment from `a` to `b` (to `a` itself when the segment is a point).
double distanceToSegment(QPointF p, QPointF a, QPointF b);

} // namespace pictarra::app
