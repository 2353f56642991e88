/*
 * Builds the start page once, in the constructor, as a column of widgets inside a centred glass
 * card, with About and Profile handed to the frame. Clicks leave through the callbacks in Actions,
 * each wrapped so that an empty one is harmless. State comes in through update(), which touches
 * nothing but the shortcut chip. The rest, including whether a Record button exists, is settled
 * during construction.
 */
#include "app/screens/windows/home_screen.h"

#include "app/controls/chrome/glass_container.h"
#include "app/controls/chrome/icon_button.h"
#include "app/controls/chrome/pill_button.h"
#include "app/screens/windows/home_parts.h"
#include "app/screens/screen_parts.h"
#include "app/theme/app_fonts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pictarra::app {

namespace {

// An action left empty does nothing.
std::function<void()> call(const std::function<void()> &action)
{
    // Captures a copy of the action, so the button holds its own callable and does not read
    // m_actions when clicked. Changing m_actions after construction would therefore not reach the
    // buttons.
    return [action] {
        if (action)
            action();
    };
}

} // namespace

// The actions are moved into m_actions before the body runs, so the body must read m_actions and
// not the moved-from parameter. The chip is created without a parent; it gets one when its row
// joins the column's layout.
HomeScreen::HomeScreen(Inputs inputs, Actions actions, QWidget *parent)
    : WindowScreen(parent)
    , m_actions(std::move(actions))
    , m_chip(new ShortcutChip)
{
    auto *about = new IconButton(
        QStringLiteral("info_outline"), call(m_actions.onAbout),
        { .iconSize = 20, .color = &VesperPalette::textMuted, .tooltip = QStringLiteral("About") });
    about->setObjectName(QStringLiteral("about"));
    auto *profile = new IconButton(
        QStringLiteral("account_circle"), call(m_actions.onProfile),
        { .iconSize = 22, .color = &VesperPalette::accent, .tooltip = QStringLiteral("Profile") });
    profile->setObjectName(QStringLiteral("profile"));

    auto *column = new QWidget;
    auto *rows = new QVBoxLayout(column);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(new AssetImage(QStringLiteral("assets/images/app_logo.png"), QSize(64, 64)), 0,
                    Qt::AlignHCenter);
    rows->addSpacing(14);
    rows->addWidget(new StatusLine(QStringLiteral("RUNNING IN BACKGROUND"),
                                   themeColor(&VesperPalette::accent), true),
                    0, Qt::AlignHCenter);
    rows->addSpacing(6);
    auto *headline = new Headline;
    headline->setObjectName(QStringLiteral("headline"));
    rows->addWidget(headline, 0, Qt::AlignHCenter);
    rows->addSpacing(18);

    auto *capture =
        new PillButton(QStringLiteral("Capture region"), call(m_actions.onCapture),
                       { .icon = QStringLiteral("crop"), .glass = false, .compact = false });
    capture->setObjectName(QStringLiteral("capture"));
    rows->addWidget(capture, 0, Qt::AlignHCenter);
    // Stays null when there is no record action, and the tab order below uses that to pick its
    // list.
    QWidget *record = nullptr;
    // Here an empty action removes the button instead of leaving one that does nothing. The extra
    // gap goes with it: with Record the spacing is 10, the button, then 16; without it Capture is
    // followed by the 16 alone.
    if (m_actions.onRecord) {
        rows->addSpacing(10);
        record =
            new PillButton(QStringLiteral("Record"), call(m_actions.onRecord),
                           { .icon = QStringLiteral("videocam"), .glass = true, .compact = false });
        record->setObjectName(QStringLiteral("record"));
        rows->addWidget(record, 0, Qt::AlignHCenter);
    }
    rows->addSpacing(16);

    auto *shortcutRow = new QHBoxLayout;
    shortcutRow->setSpacing(8);
    // Equal stretches at both ends keep the chip and its button centred together, however wide the
    // label makes the chip.
    shortcutRow->addStretch(1);
    m_chip->setObjectName(QStringLiteral("shortcutChip"));
    shortcutRow->addWidget(m_chip, 0, Qt::AlignVCenter);
    auto *settings =
        new RoundIconButton(QStringLiteral("settings"), QStringLiteral("Change shortcut"),
                            call(m_actions.onOpenSettings));
    settings->setObjectName(QStringLiteral("changeShortcut"));
    shortcutRow->addWidget(settings, 0, Qt::AlignVCenter);
    shortcutRow->addStretch(1);
    rows->addLayout(shortcutRow);
    rows->addSpacing(12);

    auto *links = new QHBoxLayout;
    links->setSpacing(2);
    links->addStretch(1);
    auto *minimize = new QuietLink(QStringLiteral("Minimize to tray"), call(m_actions.onMinimize));
    minimize->setObjectName(QStringLiteral("minimize"));
    links->addWidget(minimize);
    links->addWidget(new StyledText(QStringLiteral("·"),
                                    { .font = urbanistFont(12, 500),
                                      .color = themeColor(&VesperPalette::textMuted) }),
                     0, Qt::AlignVCenter);
    auto *quit = new QuietLink(QStringLiteral("Quit Pictarra"), call(m_actions.onQuit));
    quit->setObjectName(QStringLiteral("quit"));
    links->addWidget(quit);
    links->addStretch(1);
    rows->addLayout(links);

    auto *body = new QWidget;
    auto *centre = new QVBoxLayout(body);
    centre->setContentsMargins(0, 0, 0, 0);
    // The card is centred in the body and so keeps its own size instead of filling the window.
    centre->addWidget(glassCard(column, QMargins(28, 22, 28, 14)), 0, Qt::AlignCenter);

    setFrame({ .title = {},
               .tabBar = nullptr,
               .leading = nullptr,
               .actions = { about, profile },
               .showBrand = true },
             body, QMargins(28, 60, 28, 12));
    // The chain follows the page from top to bottom, with the two frame actions first. A new
    // control has to be added to both lists, or to the first alone if it depends on recording.
    if (record)
        chainTabOrder({ about, profile, capture, record, settings, minimize, quit });
    else
        chainTabOrder({ about, profile, capture, settings, minimize, quit });
    // Fills the chip through the same path as later changes, so the first display and a refresh
    // cannot differ.
    update(inputs);
}

void HomeScreen::update(const Inputs &inputs)
{
    m_chip->setShortcut(inputs.shortcutLabel, inputs.shortcutActive);
}

} // namespace pictarra::app
