#pragma once

#include <QSizeF>

class QPainter;

namespace pictarra::app {

// The dashed frame around the region being recorded: teal while recording, amber while paused.
// The dashes run round the whole frame as one contour, turning the corners without restarting.
class DashedOutlinePainter
{
public:
    explicit DashedOutlinePainter(bool paused);

    void paint(QPainter &painter, QSizeF size) const;
    bool shouldRepaint(const DashedOutlinePainter &old) const { return old.m_paused != m_paused; }

    bool paused() const { return m_paused; }

private:
    bool m_paused;
};

} // namespace pictarra::app
