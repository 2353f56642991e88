#pragma once

#include "app/models/annotation.h"

#include <QRect>
#include <QRegion>
#include <map>
#include <optional>

namespace pictarra::app {

// The pixels that marks cover (window coordinates, inside a clip rectangle), worked out around
// each mark rather than over the whole clip: a committed mark once, the mark being drawn on each
// change of it. Drawing one stroke then costs the stroke's own surroundings, however large the
// recorded region and however many marks it holds.
class MarkAreas
{
public:
    // The pixels `annotation` touches inside `clip`, however faintly.
    static QRegion of(const Annotation &annotation, const QRect &clip);

    // The pixels of all of `annotations` inside `clip`; marks seen before are not drawn again.
    QRegion committed(const AnnotationList &annotations, const QRect &clip);
    // The bounds of a committed mark's pixels inside `clip`, once `committed` has seen it there;
    // none before.
    std::optional<QRect> boundsOf(const CommittedAnnotation &annotation, const QRect &clip) const;

private:
    QRect m_clip;
    // The list `m_union` was worked out for.
    std::optional<AnnotationList> m_unionOf;
    QRegion m_union;
    // Held, so that a mark's address is never reused by another while it is here.
    std::map<CommittedAnnotation, QRegion> m_regions;
};

} // namespace pictarra::app
