/*
 * Shows the local profile in a centred card and lets the user rename it or open the sign-in
 * notice. Both of these run as detached coroutines started by a click. A new name goes out through
 * onRename and is not stored here; the label changes when update() brings it back in the inputs.
 * The avatar at the top paints itself and takes no input from the profile.
 */
#include "app/screens/windows/profile_screen.h"

#include "app/controls/chrome/glass_container.h"
#include "app/controls/chrome/icon_button.h"
#include "app/controls/chrome/pill_button.h"
#include "app/controls/chrome/sign_in_dialog.h"
#include "app/controls/chrome/styled_text.h"
#include "app/detached.h"
#include "app/screens/windows/rename_dialog.h"
#include "app/screens/screen_parts.h"
#include "app/theme/app_fonts.h"
#include "plugins/assets/asset_path.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace pictarra::app {

Avatar::Avatar(QWidget *parent)
    : QWidget(parent)
    , m_mark(plugins::assetPath(QStringLiteral("assets/images/vesper_white.png")))
{
    setFixedSize(84, 84);
}

void Avatar::paintEvent(QPaintEvent *)
{
    const QRectF outer(rect());
    // The gradient circle shows as a ring 3 pixels wide around this one, which is 78 across.
    const QRectF inner = outer.adjusted(3, 3, -3, -3);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setPen(Qt::NoPen);
    p.setBrush(accentGradient(outer));
    p.drawEllipse(outer);
    QLinearGradient deep(inner.topLeft(), inner.bottomRight());
    deep.setColorAt(0, QColor::fromRgba(0xFF005568));
    deep.setColorAt(1, QColor::fromRgba(0xFF071F27));
    p.setBrush(deep);
    p.drawEllipse(inner);
    // If the image could not be loaded, the two circles are painted without a mark.
    if (!m_mark.isNull()) {
        // 20 pixels of room left and right, 16 above and below; the mark keeps its shape.
        const QRectF room = inner.adjusted(20, 16, -20, -16);
        QSizeF size = m_mark.size();
        // The room is 38 × 46, from 78 less 40 across and 78 less 32 down. A square mark becomes
        // 38 × 38, limited by the width, and is then centred on the room.
        size.scale(room.size(), Qt::KeepAspectRatio);
        const QRectF target(room.center() - QPointF(size.width() / 2, size.height() / 2), size);
        p.drawImage(target, m_mark);
    }
}

ProfileScreen::ProfileScreen(Inputs inputs, Actions actions, QWidget *parent)
    : WindowScreen(parent)
    , m_inputs(std::move(inputs))
    , m_actions(std::move(actions))
    , m_name(new StyledText(QString(),
                            { .font = outfitFont(22, 700, -0.2),
                              .color = headingColor(),
                              .alignment = Qt::AlignHCenter,
                              .elide = true }))
{
    // Looks up onBack when called and serves both the back button and the frame's back action.
    auto back = [this] {
        if (m_actions.onBack)
            m_actions.onBack();
    };
    QWidget *backButton = makeBackButton(back);
    setBackAction(back);

    auto *content = new QWidget;
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(new Avatar, 0, Qt::AlignHCenter);
    rows->addSpacing(14);

    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(0);
    // The name, the blank and the button sit together in the middle; a long name shrinks (cut
    // with an ellipsis) before the button leaves the card.
    nameRow->addStretch(1);
    // The 30 equals the gap of 4 plus the button's 26 on the other side, so the name itself is
    // centred under the avatar. It must change along with either of them.
    nameRow->addSpacing(30); // balances the edit button
    m_name->setObjectName(QStringLiteral("displayName"));
    nameRow->addWidget(m_name, 0, Qt::AlignVCenter);
    nameRow->addSpacing(4);
    // The click starts rename() without waiting for it, so a failure is passed to the handler
    // given here.
    auto *edit =
        new IconButton(QStringLiteral("edit"),
                       [this] { runDetached(rename(), screenStepFailed("renaming the profile")); },
                       { .iconSize = 16,
                         .color = &VesperPalette::accent,
                         .tooltip = QStringLiteral("Edit name") });
    edit->setObjectName(QStringLiteral("editName"));
    edit->setFixedSize(26, 26);
    nameRow->addWidget(edit, 0, Qt::AlignVCenter);
    nameRow->addStretch(1);
    rows->addLayout(nameRow);
    rows->addSpacing(8);
    rows->addWidget(new StatusLine(QStringLiteral("NOT SIGNED IN"),
                                   themeColor(&VesperPalette::textMuted), false),
                    0, Qt::AlignHCenter);
    rows->addSpacing(14);
    rows->addWidget(
        new StyledText(
            QStringLiteral("Sign in to keep your uploads and settings\n"
                           "in one place across devices."),
            { .font = urbanistFont(13), .lineHeight = 1.4, .alignment = Qt::AlignHCenter }),
        0, Qt::AlignHCenter);
    rows->addSpacing(20);
    auto *signIn = new PillButton(
        QStringLiteral("Sign in with Norvale"),
        [this] { runDetached(showSignInComingSoon(this), screenStepFailed("the sign-in notice")); },
        { .icon = QStringLiteral("login"), .glass = false, .compact = false });
    signIn->setObjectName(QStringLiteral("signIn"));
    rows->addWidget(signIn, 0, Qt::AlignHCenter);

    auto *body = new QWidget;
    auto *centre = new QVBoxLayout(body);
    centre->setContentsMargins(0, 0, 0, 0);
    GlassContainer *card = glassCard(content, QMargins(28, 22, 28, 22));
    // Keeps the card from shrinking around its content; the card can still grow wider.
    card->setMinimumWidth(320);
    centre->addWidget(card, 0, Qt::AlignCenter);

    setFrame({ .title = QStringLiteral("Profile"),
               .tabBar = nullptr,
               .leading = backButton,
               .actions = {},
               .showBrand = false },
             body, QMargins(28, 60, 28, 12));
    // Tab goes from the back button to the edit button and then to sign-in, in the order they
    // appear.
    chainTabOrder({ backButton, edit, signIn });
    // Sets the name label, which was created with an empty text.
    update(m_inputs);
}

void ProfileScreen::update(const Inputs &inputs)
{
    m_inputs = inputs;
    m_name->setText(shownName());
}

// The fallback is for display only. m_inputs keeps the empty name, so "Guest" is never passed on
// as if the user had chosen it.
QString ProfileScreen::shownName() const
{
    return m_inputs.displayName.isEmpty() ? QStringLiteral("Guest") : m_inputs.displayName;
}

QCoro::Task<> ProfileScreen::rename()
{
    // The screen may be gone by the time the dialog is answered, so this is checked before any
    // member is read again.
    QPointer self(this);
    // Starts from the stored name and not the shown one, so a guest gets an empty field instead of
    // "Guest" as text to edit.
    auto dialog = showRenameDialog(this, m_inputs.displayName);
    const std::optional<QString> name = co_await dialog;
    // No value means the dialog was not confirmed. An empty string is a value: saving a blank name
    // reaches onRename as an empty string, and once it comes back through update() the label reads
    // "Guest".
    if (!self || !name)
        co_return;
    if (m_actions.onRename)
        m_actions.onRename(*name);
}

} // namespace pictarra::app
