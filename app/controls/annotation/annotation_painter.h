#pragma once

#include "app/controls/annotation/annotation_hit_test.h"
#include "app/controls/annotation/annotation_text_layout.h"
#include "app/models/annotation.h"

#include <QColor>
#include <QSizeF>

class QPainter;

namespace pictarra::app {

// `color` with its alpha replaced by `alpha` (0..1), not multiplied.
QColor colorWithAlpha(QRgb color, double alpha);

// Draws annotations the same way on screen, into the final picture, into the toolbar's glyphs and
// into the recording overlay. Nothing is clipped here: the caller clips to its region.
class AnnotationPainter
{
public:
    // `annotations` are already mapped into the canvas's coordinates.
    explicit AnnotationPainter(AnnotationList annotations = {});

    // Every annotation in list order, later ones on top; `size` is not used.
    void paint(QPainter &painter, QSizeF size) const;
    void paintShapesOnly(QPainter &painter) const;
    // Annotations have no equality, so a rebuilt painter always repaints.
    bool shouldRepaint(const AnnotationPainter &) const { return true; }

    const AnnotationList &annotations() const { return m_annotations; }

    // Draws one annotation; leaves the painter's state as it found it.
    static void paintAnnotation(QPainter &painter, const Annotation &annotation);

    // How a text annotation is laid out when drawn (weight 700, default sans family).
    static AnnotationTextLayout textLayout(const TextAnnotation &annotation);

private:
    AnnotationList m_annotations;
};

} // namespace pictarra::app
