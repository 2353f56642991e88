/*
 * Lays out a centred glass card, from the logo down to the legal notice, and sets it in the window
 * frame with a back button. The content is fixed and built once in the constructor. Clicks leave
 * through the callbacks in m_actions, which are checked when they are needed, so either may be
 * empty.
 */
#include "app/screens/windows/about_screen.h"

#include "app/controls/chrome/brand_wordmark.h"
#include "app/controls/chrome/glass_container.h"
#include "app/controls/chrome/pill_button.h"
#include "app/screens/screen_parts.h"
#include "app/theme/app_fonts.h"

#include <QVBoxLayout>

namespace pictarra::app {

// The one source of the link: the constructor shows its host as the label and passes the whole
// address to onOpenUrl.
QUrl AboutScreen::webAddress()
{
    return QUrl(QStringLiteral("https://pictarra.example.org"));
}

QString AboutScreen::legalNotice()
{
    return QStringLiteral("© 2026 Norvale · Free software under the MIT License");
}

AboutScreen::AboutScreen(Inputs, Actions actions, QWidget *parent)
    : WindowScreen(parent)
    , m_actions(std::move(actions))
{
    // One function serves both the visible button and the screen's back action, so the two cannot
    // drift apart.
    auto back = [this] {
        if (m_actions.onBack)
            m_actions.onBack();
    };
    QWidget *backButton = makeBackButton(back);
    setBackAction(back);

    auto *content = new QWidget;
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    // With no spacing of its own, the layout leaves exactly the gaps that the addSpacing() calls
    // ask for.
    rows->setSpacing(0);
    rows->addWidget(new AssetImage(QStringLiteral("assets/images/app_logo.png"), QSize(64, 64)), 0,
                    Qt::AlignHCenter);
    rows->addSpacing(12);
    rows->addWidget(new BrandWordmark(22), 0, Qt::AlignHCenter);
    rows->addSpacing(4);
    rows->addWidget(new StyledText(QStringLiteral("Version 1.0.0"),
                                   { .font = urbanistFont(12),
                                     .color = themeColor(&VesperPalette::textMuted) }),
                    0, Qt::AlignHCenter);
    rows->addSpacing(12);
    rows->addWidget(
        new StyledText(
            QStringLiteral("Instant screenshots, quick annotations\n"
                           "and shareable links."),
            { .font = urbanistFont(13), .lineHeight = 1.4, .alignment = Qt::AlignHCenter }),
        0, Qt::AlignHCenter);
    rows->addSpacing(14);
    rows->addWidget(eyebrowText(QStringLiteral("BY NORVALE · TECH SOLUTIONS")), 0,
                    Qt::AlignHCenter);
    rows->addSpacing(14);
    const QUrl address = webAddress();
    // The address is captured by value, since the local variable is gone by the time of a click.
    auto *link =
        new PillButton(address.host(),
                       [this, address] {
                           if (m_actions.onOpenUrl)
                               m_actions.onOpenUrl(address);
                       },
                       { .icon = QStringLiteral("open_in_new"), .glass = true, .compact = true });
    // Object names let a widget be looked up with findChild(), so renaming one can break such a
    // lookup.
    link->setObjectName(QStringLiteral("webLink"));
    rows->addWidget(link, 0, Qt::AlignHCenter);
    rows->addSpacing(12);
    auto *notice = new StyledText(
        legalNotice(),
        { .font = urbanistFont(11), .color = themeColor(&VesperPalette::textMuted) });
    notice->setObjectName(QStringLiteral("legalNotice"));
    rows->addWidget(notice, 0, Qt::AlignHCenter);

    // This outer widget takes the whole frame, so the card can keep its own size in the middle
    // instead of being stretched.
    auto *body = new QWidget;
    auto *centre = new QVBoxLayout(body);
    centre->setContentsMargins(0, 0, 0, 0);
    GlassContainer *card = glassCard(content, QMargins(28, 20, 28, 18));
    // A minimum, not a fixed width: wider content can still push the card past 320.
    card->setMinimumWidth(320);
    centre->addWidget(card, 0, Qt::AlignCenter);

    setFrame({ .title = QStringLiteral("About"),
               .tabBar = nullptr,
               .leading = backButton,
               .actions = {},
               .showBrand = false },
             body, QMargins(28, 60, 28, 12));
    // Comes after setFrame() has been given both widgets, because Qt orders tab stops only between
    // widgets of one window.
    chainTabOrder({ backButton, link });
}

} // namespace pictarra::app
