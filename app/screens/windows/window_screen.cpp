/*
 * Lays out a window screen as nested layers and turns Esc into going back. The constructor fills
 * the screen with the background; setFrame then builds the bar and body as that background's
 * child, so a screen calls it after construction. Esc reaches keyPressEvent when the focused
 * control leaves it unhandled, and runs the action given to setBackAction. The free functions at
 * the end are helpers for building such screens.
 */
#include "app/screens/windows/window_screen.h"

#include "app/controls/chrome/icon_button.h"
#include "app/controls/chrome/liquid_background.h"

#include <QKeyEvent>
#include <QVBoxLayout>

#include <cstdio>

namespace pictarra::app {

WindowScreen::WindowScreen(QWidget *parent)
    : Screen(parent)
    , m_background(new LiquidBackground)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_background);
}

void WindowScreen::setFrame(AppWindowBar::Content bar, QWidget *body, QMargins bodyMargins)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppWindowBar(std::move(bar)));
    auto *bodyHolder = new QVBoxLayout;
    // The holder starts below the bar, so the bar's height comes off. A top margin smaller than
    // the bar becomes 0 and the body sits right under it.
    bodyMargins.setTop(qMax(0, bodyMargins.top() - AppWindowBar::kHeight));
    bodyHolder->setContentsMargins(bodyMargins);
    bodyHolder->addWidget(body);
    column->addLayout(bodyHolder, 1);
    m_background->setChild(content);
}

void WindowScreen::setAnimationsEnabled(bool enabled)
{
    Screen::setAnimationsEnabled(enabled);
    m_background->setAnimationsEnabled(enabled);
}

void WindowScreen::keyPressEvent(QKeyEvent *event)
{
    // Repeats are left out so that holding Esc goes back once, not again on whatever screen comes
    // next.
    if (event->key() == Qt::Key_Escape && m_back && !event->isAutoRepeat()) {
        event->accept();
        m_back();
        return;
    }
    Screen::keyPressEvent(event);
}

QWidget *makeBackButton(std::function<void()> onBack)
{
    auto *button =
        new IconButton(QStringLiteral("arrow_back"), std::move(onBack),
                       { .iconSize = 18, .color = &VesperPalette::textMuted, .tooltip = {} });
    button->setObjectName(QStringLiteral("back"));
    button->setAccessibleName(QStringLiteral("Back"));
    return button;
}

DetachedErrorHandler screenStepFailed(const char *step)
{
    // The handler keeps the bare pointer, so `step` must outlive it; a string literal does.
    return [step](std::exception_ptr error) {
        std::fprintf(stderr, "Pictarra: %s failed: %s\n", step, qPrintable(errorMessage(error)));
    };
}

void chainTabOrder(const QList<QWidget *> &widgets)
{
    QWidget *previous = nullptr;
    for (QWidget *widget : widgets) {
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

} // namespace pictarra::app
