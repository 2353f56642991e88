#pragma once

#include "plugins/clipboard/clipboard.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace pictarra::app {

// The system clipboard refused an item; what() is the reason, for "Couldn't copy: " + reason.
class ClipboardError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The outputs' way onto the system clipboard. The program stays in the tray after a capture,
// so on X11 it keeps serving what it put there.
class ClipboardService
{
public:
    // `clipboard` may be null on a desktop without one.
    explicit ClipboardService(plugins::Clipboard *clipboard);

    // One clipboard item carrying `png` as "image/png". True once it is on the clipboard; false
    // when this desktop has no clipboard to write to. Throws ClipboardError.
    bool copyPng(const QByteArray &png);

    // Plain text (the link of an upload), replacing what is there. Throws ClipboardError.
    void copyText(const QString &text);

private:
    plugins::Clipboard *m_clipboard;
};

} // namespace pictarra::app
