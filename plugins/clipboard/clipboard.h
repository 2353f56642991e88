#pragma once

#include <QByteArray>
#include <QString>

namespace pictarra::plugins {

class Clipboard
{
public:
    virtual ~Clipboard() = default;
    // One clipboard item carrying PNG bytes ("image/png").
    // Both writes throw std::runtime_error (the reason) when the system clipboard refuses them.
    virtual void writePng(const QByteArray &png) = 0;
    virtual void writeText(const QString &text) = 0;
};

} // namespace pictarra::plugins
