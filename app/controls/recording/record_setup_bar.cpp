/*
 * Builds the bar's controls once and afterwards only feeds them new values. A toggle click or menu
 * choice goes through change(), which reports a modified copy of the settings; new values arrive
 * with update(), and refresh() then sets the controls and moves the bar next to the selection. The
 * callbacks read m_inputs when they run, so those passed in a later update() take effect without
 * rebuilding anything.
 */
#include "app/controls/recording/record_setup_bar.h"

#include "app/controls/chrome/icon_button.h"
#include "app/controls/recording/quick_menu.h"
#include "app/controls/recording/recording_options.h"
#include "app/controls/recording/setup_bar_parts.h"

#include <QHBoxLayout>

#include <algorithm>

namespace pictarra::app {

namespace {

constexpr qreal kEdge = 8; // kept clear of the window's edges
constexpr qreal kGap = 10; // between the selection and the bar

} // namespace

QPointF RecordSetupBar::position(const QRectF &selection, const QSizeF &screenSize)
{
    // In a 1920-wide window the left edge stays between 8 and 1920 - 476 - 8 = 1436, so a
    // selection centred at 100 gives 8 rather than -138. The max keeps the upper bound from
    // falling below the lower one, which std::clamp does not allow, in a window narrower than 492.
    const qreal left =
        std::clamp(selection.center().x() - kWidth / 2.0, kEdge,
                   std::max(kEdge, screenSize.width() - kWidth - kEdge));
    // In a 1080-high window the bar goes below while the selection's bottom is at most 1010 (10 +
    // 52 + 8 fit under it), else above if its top is at least 70. A selection from 0 to 1080
    // allows neither, and the bar sits at 1016, ending 12 above the bottom.
    qreal top;
    if (selection.bottom() + kGap + kHeight + kEdge <= screenSize.height())
        top = selection.bottom() + kGap;
    else if (selection.top() - kGap - kHeight >= kEdge)
        top = selection.top() - kGap - kHeight;
    else
        top = selection.bottom() - kHeight - 12;
    return { left, top };
}

RecordSetupBar::RecordSetupBar(Inputs inputs, QWidget *parent)
    : GlassContainer(nullptr, { .padding = QMargins(8, 0, 8, 0), .radius = 26, .blur = 14 },
                     parent)
    , m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("recordSetupBar"));
    const RecordingSettings &s = m_inputs.settings;
    m_systemAudio = new SetupToggle({
        .onIcon = QStringLiteral("volume_up"),
        .offIcon = QStringLiteral("volume_off"),
        .label = QStringLiteral("Computer audio"),
        .value = s.systemAudio(),
        .onChanged = [this](bool on) { change({ .systemAudio = on }); },
    });
    m_systemAudio->setObjectName(QStringLiteral("systemAudio"));
    m_microphone = new SetupToggle({
        .onIcon = QStringLiteral("mic"),
        .offIcon = QStringLiteral("mic_off"),
        .label = QStringLiteral("Microphone"),
        .value = s.microphone(),
        .onChanged = [this](bool on) { change({ .microphone = on }); },
    });
    m_microphone->setObjectName(QStringLiteral("microphone"));
    m_resolution = new QuickMenu({
        .icon = {},
        .label = RecordingSettings::outputHeightLabel(s.outputHeight()),
        .tooltip = QStringLiteral("Resolution"),
        .values = outputHeightOptions(),
        .labelFor = &RecordingSettings::outputHeightLabel,
        .onChosen = [this](int height) { change({ .outputHeight = height }); },
    });
    m_resolution->setObjectName(QStringLiteral("resolution"));
    m_fps = new QuickMenu({
        .icon = {},
        .label = fpsLabel(s.fps()),
        .tooltip = QStringLiteral("Frames per second"),
        .values = fpsOptions(),
        .labelFor = &fpsLabel,
        .onChosen = [this](int fps) { change({ .fps = fps }); },
    });
    m_fps->setObjectName(QStringLiteral("fps"));
    auto *record = new RecordButton([this] {
        // Copied before the call, since the call may destroy or update the bar and with it the
        // stored function.
        if (const std::function<void()> call = m_inputs.onRecord)
            call();
    });
    record->setObjectName(QStringLiteral("record"));
    auto *cancel = new IconButton(
        QStringLiteral("close"),
        [this] {
            if (const std::function<void()> call = m_inputs.onCancel)
                call();
        },
        { .iconSize = 20, .color = &VesperPalette::textMuted, .tooltip = QStringLiteral("Cancel") });
    cancel->setObjectName(QStringLiteral("cancel"));

    auto *row = new QWidget;
    // 16 is the container's left and right padding of 8 each.
    row->setFixedSize(kWidth - 16, kHeight);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (QWidget *w : std::initializer_list<QWidget *> { m_systemAudio, m_microphone, m_resolution,
                                                         m_fps })
        layout->addWidget(w, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    layout->addWidget(record, 0, Qt::AlignVCenter);
    layout->addSpacing(2);
    layout->addWidget(cancel, 0, Qt::AlignVCenter);
    setChild(row);
    setFixedSize(kWidth, kHeight);
    refresh();
}

// Hides QWidget::update() for calls made through this type; a plain repaint needs the qualified
// name.
void RecordSetupBar::update(Inputs inputs)
{
    m_inputs = std::move(inputs);
    refresh();
}

void RecordSetupBar::refresh()
{
    const RecordingSettings &s = m_inputs.settings;
    // setValue and setLabel return at once on an unchanged value, so a refresh after a mere move
    // of the selection costs little.
    m_systemAudio->setValue(s.systemAudio());
    m_microphone->setValue(s.microphone());
    m_resolution->setLabel(RecordingSettings::outputHeightLabel(s.outputHeight()));
    m_fps->setLabel(fpsLabel(s.fps()));
    move(position(m_inputs.selection, m_inputs.screenSize).toPoint());
}

void RecordSetupBar::change(const RecordingSettings::Changes &changes)
{
    if (const std::function<void(const RecordingSettings &)> report = m_inputs.onSettingsChanged)
        report(m_inputs.settings.copyWith(changes));
}

} // namespace pictarra::app
