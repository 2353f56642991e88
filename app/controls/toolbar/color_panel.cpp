/*
 * Lays out the preset colours as a grid with a custom button below, and passes the chosen colour
 * to the setColor action. A press marks nothing itself: the selection moves when update brings the
 * new colour and refresh compares it with the swatches. The custom colour comes from a coroutine
 * that waits for the picker and may outlive the panel.
 */
#include "app/controls/toolbar/color_panel.h"

#include "app/controls/color_picker/color_picker_popup.h"
#include "app/controls/color_picker/color_swatch.h"
#include "app/detached.h"

#include <QGridLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace pictarra::app {

namespace {

// Five columns with four gaps of 10 leave 130 of the 170, or 26 for each swatch.
constexpr int kContentWidth = 170;
constexpr int kSwatchesPerRow = 5;
constexpr int kSwatchGap = 10;

} // namespace

const std::vector<QRgb> &ColorPanel::swatchColors()
{
    static const std::vector<QRgb> colors {
        0xFFFFFFFF, 0xFFFF1F1F, 0xFFFFDD33, 0xFF7FC97F, 0xFF2E8BFF,
        0xFFB57CFF, 0xFFFF3FD1, 0xFFFF8C00, 0xFF3FD42B, 0xFF4FD8E8,
        0xFF3A3A3A, 0xFF7A0000, 0xFF7A4A0F, 0xFF0E6E2E, 0xFF1748C2,
    };
    return colors;
}

ColorPanel::ColorPanel(Inputs inputs, Actions actions, QWidget *parent)
    : GlassContainer(nullptr, { .padding = QMargins(14, 14, 14, 14), .radius = 18, .blur = 14 },
                     parent)
    , m_inputs(inputs)
    , m_actions(std::move(actions))
{
    auto *content = new QWidget;
    content->setFixedWidth(kContentWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(kSwatchGap);
    grid->setVerticalSpacing(kSwatchGap);
    const std::vector<QRgb> &colors = swatchColors();
    for (int i = 0; i < int(colors.size()); ++i) {
        const QRgb color = colors[size_t(i)];
        auto *swatch = new ColorSwatch(color, [this, color] {
            if (const auto setColor = m_actions.setColor)
                setColor(color);
        });
        m_swatches.push_back(swatch);
        // Filled row by row: index 7 lands in row 1, column 2.
        grid->addWidget(swatch, i / kSwatchesPerRow, i % kSwatchesPerRow);
    }
    column->addLayout(grid);
    column->addSpacing(10);

    m_custom = new CustomColorButton([this] {
        runDetached(pickCustomColor(), [](std::exception_ptr error) {
            std::fprintf(stderr, "Pictarra: the colour picker failed: %s\n",
                         qPrintable(errorMessage(error)));
        });
    });
    column->addWidget(m_custom, 0, Qt::AlignLeft);
    setChild(content);
    refresh();
}

void ColorPanel::update(const Inputs &inputs)
{
    m_inputs = inputs;
    refresh();
}

void ColorPanel::refresh()
{
    bool matched = false;
    for (ColorSwatch *swatch : m_swatches) {
        // The comparison is exact and includes alpha. When no swatch matches, the custom button
        // gets the ring instead.
        const bool selected = swatch->color() == m_inputs.color;
        swatch->setSelected(selected);
        matched = matched || selected;
    }
    m_custom->setRinged(!matched);
}

QCoro::Task<> ColorPanel::pickCustomColor()
{
    QPointer<ColorPanel> self(this);
    auto picking = ColorPickerPopup::show(this, QColor::fromRgba(m_inputs.color));
    const std::optional<QColor> picked = co_await picking;
    // The panel may have been deleted during the wait, so self is tested before any member is
    // used; a cancelled picker gives no colour.
    if (!self || !picked)
        co_return;
    if (const auto setColor = self->m_actions.setColor)
        setColor(picked->rgba());
}

} // namespace pictarra::app
