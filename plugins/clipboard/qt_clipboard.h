#pragma once

#include "plugins/clipboard/clipboard.h"

namespace pictarra::plugins {

// The system clipboard through Qt. On X11 the program owns the selection and serves it for as
// long as it runs, which a tray program does.
class QtClipboard final : public Clipboard
{
public:
    void writePng(const QByteArray &png) override;
    void writeText(const QString &text) override;
};

} // namespace pictarra::plugins
