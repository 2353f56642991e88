/*
 * Builds a wrapped paragraph, puts it in a modal dialog with an OK button and suspends the
 * coroutine until the dialog's task completes. The dialog's result is not passed on to the caller.
 */
#include "app/controls/chrome/sign_in_dialog.h"

#include "app/controls/chrome/modal_dialog.h"
#include "app/controls/chrome/styled_text.h"
#include "app/theme/vesper_theme.h"

namespace pictarra::app {

namespace {
// The width of the text inside a text dialog.
constexpr int kTextWidth = 372;
} // namespace

QCoro::Task<> showSignInComingSoon(QWidget *host)
{
    auto *text = new StyledText(QStringLiteral("Norvale accounts are coming soon — you'll be able "
                                               "to sign in and keep every upload in one place."),
                                { .font = bodyFont(),
                                  .color = themeColor(&VesperPalette::textMuted),
                                  .lineHeight = 1.4,
                                  .wrap = true });
    text->setObjectName(QStringLiteral("dialogText"));
    // Both sides are fixed because sizeHint() measures the text unwrapped and would ask for one
    // very long line; the height is that of the text wrapped at this width.
    text->setFixedSize(kTextWidth, text->heightForWidth(kTextWidth));
    auto *dialog =
        new ModalDialog(QStringLiteral("Sign in"), text, QString(), QStringLiteral("OK"), host);
    auto shown = showModalDialog(dialog);
    co_await shown;
}

} // namespace pictarra::app
