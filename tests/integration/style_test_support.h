#pragma once

#include "app/theme/theme_brightness.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

namespace pictarra::testing {

// Puts the application's look back as it was: the theme tests change it process-wide.
class ThemeScope
{
public:
    ThemeScope()
        : m_style(QApplication::style()->name())
        , m_palette(QApplication::palette())
        , m_font(QApplication::font())
    { }
    ~ThemeScope()
    {
        QApplication::setStyle(QStyleFactory::create(m_style));
        QApplication::setPalette(m_palette);
        QApplication::setFont(m_font);
        app::appBrightness().setValue(plugins::Brightness::light);
        QCoreApplication::processEvents();
    }

private:
    QString m_style;
    QPalette m_palette;
    QFont m_font;
};

// The widget as it paints itself, children included.
inline QImage rendered(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

inline int colourDistance(QRgb a, QRgb b)
{
    return qMax(qMax(qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b))),
                qAbs(qBlue(a) - qBlue(b)));
}

// How many pixels of `rect` lie within `tolerance` of `colour`.
inline int countNear(const QImage &image, const QRect &rect, QRgb colour, int tolerance = 6)
{
    int count = 0;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (colourDistance(image.pixel(x, y), colour) <= tolerance)
                ++count;
        }
    }
    return count;
}

// The opaque result of `over` laid on `under`.
inline QRgb over(QRgb under, QColor top)
{
    const double a = top.alphaF();
    auto mix = [a](int u, int t) { return int(std::lround(t * a + u * (1 - a))); };
    return qRgb(mix(qRed(under), top.red()), mix(qGreen(under), top.green()),
                mix(qBlue(under), top.blue()));
}

} // namespace pictarra::testing
