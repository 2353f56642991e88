/*
 * Passes writes to the platform clipboard and turns its standard exceptions into ClipboardError.
 * Without a clipboard, copyPng returns false while copyText throws.
 */
#include "app/services/clipboard_service.h"

#include <exception>

namespace pictarra::app {

namespace {

template<typename Write> void writeOrThrow(Write write)
{
    try {
        write();
    } catch (const ClipboardError &) {
        // Caught first because ClipboardError is itself a std::exception; the handler below would
        // wrap it again.
        throw;
    } catch (const std::exception &error) {
        throw ClipboardError(error.what());
    }
}

} // namespace

ClipboardService::ClipboardService(plugins::Clipboard *clipboard)
    : m_clipboard(clipboard)
{ }

bool ClipboardService::copyPng(const QByteArray &png)
{
    if (!m_clipboard)
        return false;
    writeOrThrow([&] { m_clipboard->writePng(png); });
    return true;
}

void ClipboardService::copyText(const QString &text)
{
    if (!m_clipboard)
        throw ClipboardError("this desktop has no clipboard");
    writeOrThrow([&] { m_clipboard->writeText(text); });
}

} // namespace pictarra::app
