#pragma once

#include <QByteArray>
#include <QString>

namespace pictarra::plugins {

class Clipboard
{
public:
    virtual ~Clipboard() = default;
    // One clipboard item carrying PNG bytes ("image/png").
    virtual void writePng(const QByteArray &png) = 0;
    virtual void writeText(const QString &text) = 0;
};

} // namespace pictarra::plugins
