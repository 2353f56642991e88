/*
 * Lays out a heading, a text label and a column of buttons from top to bottom. The constructor
 * leaves the text hidden and the buttons empty; setText() and setButtons() fill them and can be
 * called again to replace what is shown.
 */
#include "app/screens/windows/plain_screen.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pictarra::app {

PlainScreen::PlainScreen(const QString &heading, QWidget *parent)
    : Screen(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    auto *title = new QLabel(heading, this);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    title->setFont(font);
    title->setObjectName(QStringLiteral("heading"));
    layout->addWidget(title);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setWordWrap(true);
    m_text->hide();
    layout->addWidget(m_text);
    // Takes up the spare height, which pushes the buttons to the bottom.
    layout->addStretch(1);
    m_buttons = new QVBoxLayout;
    layout->addLayout(m_buttons);
}

void PlainScreen::setText(const QString &text)
{
    m_text->setText(text);
    // An empty text hides the label, so it takes no room in the layout.
    m_text->setVisible(!text.isEmpty());
}

void PlainScreen::setButtons(std::vector<Button> buttons)
{
    // takeAt() hands over the item, and deleting an item does not delete its widget, so both are
    // deleted here, the widget first.
    while (QLayoutItem *item = m_buttons->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (auto &button : buttons) {
        auto *widget = new QPushButton(button.label, this);
        widget->setObjectName(button.label);
        connect(widget, &QPushButton::clicked, this, [fn = std::move(button.onPressed)] {
            if (fn)
                fn();
        });
        m_buttons->addWidget(widget);
    }
}

} // namespace pictarra::app
