/*
 * Builds a scrolling page of tips: each tip pairs an icon with wrapping text, a section stacks
 * tips in a glass card under a heading, and the constructor puts the sections into a focusable
 * list. The text that can change is the capture tip, which contains the shortcut. Its widget is
 * remembered in m_captureTip, so update() rewrites it in place and the page is not rebuilt.
 */
#include "app/screens/windows/help_screen.h"

#include "app/controls/chrome/glass_container.h"
#include "app/controls/chrome/styled_text.h"
#include "app/screens/screen_parts.h"
#include "app/theme/app_fonts.h"
#include "app/theme/material_icons.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pictarra::app {

namespace {

constexpr int kSectionGap = 20;

// A tip: the icon (17, accent), 12 pixels, the text (13) filling the rest; 9 pixels above and
// below.
QWidget *tip(const QString &icon, StyledText *text)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 9, 0, 9);
    layout->setSpacing(12);
    // Aligned to the top, so the icon stays beside the first line when the text wraps.
    layout->addWidget(new StyledText(materialIcon(icon),
                                     { .font = materialIconFont(17),
                                       .color = themeColor(&VesperPalette::accent) }),
                      0, Qt::AlignTop);
    // The stretch of 1 gives the text all the width the icon leaves, which decides where it wraps.
    layout->addWidget(text, 1, Qt::AlignVCenter);
    return row;
}

StyledText *tipText(const QString &text)
{
    return new StyledText(text, { .font = urbanistFont(13), .wrap = true });
}

// A section: its heading, then a glass card of its tips.
QWidget *section(const QString &heading, const QList<QWidget *> &tips)
{
    // The widgets here start without a parent; the layouts and containers they are put into adopt
    // them.
    auto *card = new QWidget;
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The order of the list is the order on screen.
    for (QWidget *t : tips)
        column->addWidget(t);
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(eyebrowText(heading));
    // The 6 pixels here add to the 9 inside each tip: the first tip's content starts 15 below the
    // card's edge, while neighbouring tips are 9 + 9 = 18 apart.
    layout->addWidget(glassCard(card, QMargins(18, 6, 18, 6)));
    return holder;
}

} // namespace

// Used by the constructor and by update(), so the wording is the same before and after a change of
// shortcut.
QString HelpScreen::captureTip(const QString &shortcutLabel)
{
    return QStringLiteral("Press ") + shortcutLabel +
        QStringLiteral(", or left-click the tray icon");
}

HelpScreen::HelpScreen(Inputs inputs, Actions actions, QWidget *parent)
    : WindowScreen(parent)
    , m_actions(std::move(actions))
{
    // Looks up the callback when it runs, so an empty onBack simply does nothing.
    auto back = [this] {
        if (m_actions.onBack)
            m_actions.onBack();
    };
    QWidget *backButton = makeBackButton(back);
    setBackAction(back);

    // Made ahead of its section because update() needs the pointer later. The widget tree owns the
    // text; m_captureTip only refers to it and is valid as long as the page stands.
    m_captureTip = tipText(captureTip(inputs.shortcutLabel));
    m_captureTip->setObjectName(QStringLiteral("captureTip"));
    // The tips hold no controls, so the list itself must take the focus for the keys to scroll it.
    auto *list = new ScrollList(true);
    list->setObjectName(QStringLiteral("tips"));
    list->setAccessibleName(QStringLiteral("Help"));
    auto *column = list->column();
    // Replaces the zero spacing that ScrollList sets, so the gap falls between whole sections.
    column->setSpacing(kSectionGap);
    column->addWidget(section(
        QStringLiteral("CAPTURE"),
        { tip(QStringLiteral("keyboard"), m_captureTip),
          tip(QStringLiteral("highlight_alt"),
              tipText(QStringLiteral("Drag to select an area — drag its handles to resize"))),
          tip(QStringLiteral("keyboard_return"),
              tipText(QStringLiteral("Esc cancels at any time"))) }));
    column->addWidget(section(
        QStringLiteral("ANNOTATE"),
        { tip(QStringLiteral("crop_square"),
              tipText(QStringLiteral("Rectangle, arrow, pen, highlighter and text tools"))),
          tip(QStringLiteral("palette"),
              tipText(QStringLiteral("Pick a colour, or the rainbow swatch for any colour"))),
          tip(QStringLiteral("undo"), tipText(QStringLiteral("Undo removes the last mark"))) }));
    column->addWidget(section(
        QStringLiteral("SHARE"),
        { tip(QStringLiteral("content_copy"),
              tipText(QStringLiteral("Copy puts the image on the clipboard"))),
          tip(QStringLiteral("save_alt"), tipText(QStringLiteral("Save writes it to a PNG file"))),
          tip(QStringLiteral("link"),
              tipText(QStringLiteral("Upload creates a link and copies it"))) }));
    column->addWidget(
        section(QStringLiteral("TRAY ICON"),
                { tip(QStringLiteral("mouse"),
                      tipText(QStringLiteral(
                          "Left-click takes a screenshot, right-click opens the menu"))) }));
    // Takes up the spare height of a tall window; without it the sections would be spread apart.
    column->addStretch(1);

    setFrame({ .title = QStringLiteral("Help"),
               .tabBar = nullptr,
               .leading = backButton,
               .actions = {},
               .showBrand = false },
             list, QMargins(20, 68, 20, 20));
    // Tab goes from the back button to the list.
    chainTabOrder({ backButton, list });
}

void HelpScreen::update(const Inputs &inputs)
{
    // The new text may wrap differently, but the other tips are constant and need no change.
    m_captureTip->setText(captureTip(inputs.shortcutLabel));
}

} // namespace pictarra::app
