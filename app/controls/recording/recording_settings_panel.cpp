/*
 * Builds the recording settings panel and turns each edit into a report of changed settings. The
 * constructor creates the sections, which only make and connect widgets, then sync() fills them
 * from m_inputs and m_devices; it runs again on update() and once the audio devices are listed.
 * Edits go through change(), which hands a modified copy to the owner and stores nothing, so new
 * settings take hold only through update(). Folder picking, device listing and shortcut recording
 * are coroutines that may outlast the panel, so each checks after its wait that the panel still
 * exists.
 */
#include "app/controls/recording/recording_settings_panel.h"

#include "app/controls/chrome/hotkey_recorder_dialog.h"
#include "app/controls/chrome/styled_text.h"
#include "app/controls/chrome/toggle_switch.h"
#include "app/controls/recording/recording_panel_parts.h"
#include "app/detached.h"
#include "app/services/recorder_service.h"
#include "app/theme/app_fonts.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cstdio>
#include <utility>

namespace pictarra::app {

namespace {

constexpr int kSectionGap = 20;
constexpr int kLabelGap = 10;

template<class T> using Choices = QList<std::pair<T, QString>>;

// Shows `choices` in `dropdown` with `current` selected. A current value that is none of the
// choices is added with `labelOther`'s label, or, without it, shows the first choice (and stays
// stored until the user picks one).
template<class T>
void showChoices(Dropdown *dropdown, Choices<T> choices, const T &current,
                 std::function<void(T)> pick, std::function<QString(const T &)> labelOther = {})
{
    int index = -1;
    for (int i = 0; i < choices.size(); ++i) {
        if (choices[i].first == current)
            index = i;
    }
    // For example 25 fps with the choices 24, 30, 60 and 120 is added as a fifth entry at index 4,
    // so the menu can show the stored value.
    if (index < 0 && labelOther) {
        choices.append({ current, labelOther(current) });
        index = int(choices.size()) - 1;
    }
    QStringList labels;
    for (const auto &choice : choices)
        labels << choice.second;
    // Without a match the first entry is shown, but pick is not called, so nothing is reported.
    // The callback keeps its own copy of the choices, so a row index still maps to the right value
    // after the drop-down is filled anew. An empty pick must become an empty std::function, not a
    // lambda around it, since setItems disables the control by that.
    dropdown->setItems(labels, std::max(index, 0),
                       pick ? std::function<void(int)>([choices, pick](int i) {
                           pick(choices[i].first);
                       })
                            : std::function<void(int)>());
}

// 0 stands for the area's own size and is worded here; the other labels come from
// outputHeightLabel, as do those of the set-up bar.
Choices<int> resolutionChoices()
{
    return { { 0, QStringLiteral("Original (area size)") },
             { 1080, RecordingSettings::outputHeightLabel(1080) },
             { 1440, RecordingSettings::outputHeightLabel(1440) },
             { 2160, RecordingSettings::outputHeightLabel(2160) },
             { 4320, RecordingSettings::outputHeightLabel(4320) } };
}

QString fpsText(const int &fps)
{
    return QString::number(fps) + QStringLiteral(" fps");
}

Choices<int> bitrateChoices()
{
    Choices<int> choices { { 0, QStringLiteral("Auto (from resolution and fps)") } };
    for (int kbps : { 2500, 5000, 8000, 12000, 20000, 35000, 50000, 80000 })
        choices.append({ kbps, QString::number(kbps / 1000.0, 'f', 1) + QStringLiteral(" Mbps") });
    return choices;
}

// Stacks a heading, a card and an optional note in a new widget. It has no parent until the caller
// puts it into a layout, so the result must not be dropped.
QWidget *section(const QString &icon, const QString &title, QWidget *card,
                 QWidget *below = nullptr)
{
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kLabelGap);
    layout->addWidget(new RecordingSectionLabel(icon, title));
    layout->addWidget(card);
    if (below)
        layout->addWidget(below);
    return holder;
}

// Puts the widgets side by side; a stretch of 1 lets a widget take the leftover width, 0 leaves it
// at its preferred one. The layout makes the returned holder their parent.
QWidget *hbox(std::initializer_list<std::pair<QWidget *, int>> widgets, int spacing)
{
    auto *holder = new QWidget;
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (const auto &[widget, stretch] : widgets)
        layout->addWidget(widget, stretch, Qt::AlignVCenter);
    return holder;
}

QPushButton *textButton(const QString &text, const char *name)
{
    auto *button = new QPushButton(text);
    button->setObjectName(QLatin1String(name));
    button->setFlat(true);
    button->setFont(urbanistFont(13, 600));
    button->setFixedHeight(36);
    return button;
}

ToggleSwitch *toggleSwitch(const char *name)
{
    auto *toggle = new ToggleSwitch;
    toggle->setObjectName(QLatin1String(name));
    return toggle;
}

Dropdown *dropdown(const char *name)
{
    auto *d = new Dropdown;
    d->setObjectName(QLatin1String(name));
    return d;
}

// The device drop-down's items: "Default (name of the default)" (no device), then each device.
void showDevices(Dropdown *dropdown, const QList<AudioDevice> &devices,
                 const std::optional<QString> &stored, bool enabled,
                 std::function<void(std::optional<QString>)> pick)
{
    Choices<std::optional<QString>> choices;
    // Plain "Default" stays when the list is empty or marks no device as default; otherwise the
    // first marked one lends its name.
    QString first = QStringLiteral("Default");
    for (const AudioDevice &device : devices) {
        if (device.isDefault) {
            first = QStringLiteral("Default (") + device.name + QStringLiteral(")");
            break;
        }
    }
    // Has to come first: showChoices falls back to index 0, and that must be the entry without a
    // device id.
    choices.append({ std::nullopt, first });
    // The default device is listed again under its own name: picking it there reports its id,
    // while the first entry reports none.
    for (const AudioDevice &device : devices)
        choices.append({ device.id, device.name });
    // A stored device that is gone shows the default and stays stored until the user picks.
    showChoices<std::optional<QString>>(dropdown, choices, stored,
                                        enabled ? std::move(pick)
                                                : std::function<void(std::optional<QString>)>());
}

} // namespace

RecordingSettingsPanel::RecordingSettingsPanel(Inputs inputs, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("recordingSettingsPanel"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSectionGap);
    // The sections come before sync(), which uses the widgets they create without checking them.
    column->addWidget(outputSection());
    column->addWidget(videoSection());
    column->addWidget(audioSection());
    column->addWidget(hotKeySection());
    sync();
    runDetached(loadDevices(), [](std::exception_ptr error) {
        // Not expected: loadDevices keeps its own failures.
        std::fprintf(stderr, "pictarra: listing audio devices: %s\n",
                     qPrintable(errorMessage(error)));
    });
}

// Takes over new settings and shows them; the actions and the device list stay as they are. Hides
// QWidget::update() for calls through this class.
void RecordingSettingsPanel::update(const Inputs &inputs)
{
    m_inputs = inputs;
    sync();
}

// One source for the path shown, the one the picker starts in and the one opened, so the three
// agree.
QString RecordingSettingsPanel::folder() const
{
    return RecorderService::folderFor(m_inputs.settings);
}

QCoro::Task<> RecordingSettingsPanel::loadDevices()
{
    if (!m_actions.listAudioDevices)
        co_return;
    // The panel may be deleted during the wait; the QPointer then turns null, and no member may be
    // touched.
    QPointer self(this);
    QList<AudioDevice> devices;
    try {
        auto listing = m_actions.listAudioDevices();
        devices = co_await listing;
    } catch (...) {
        // No devices to offer; the defaults still work.
        co_return;
    }
    if (!self)
        co_return;
    m_devices = std::move(devices);
    sync();
}

// Starts from the settings last handed in and replaces just the named fields. Two changes without
// an update() in between therefore start from the same settings, and the second report lacks the
// first change; the owner has to call update() after accepting one.
void RecordingSettingsPanel::change(const RecordingSettings::Changes &changes)
{
    if (const auto report = m_actions.onSettingsChanged)
        report(m_inputs.settings.copyWith(changes));
}

QWidget *RecordingSettingsPanel::outputSection()
{
    // Empty for now: sync() sets the path and the tooltip. A path too long for the row is elided,
    // while the tooltip still gives it in full.
    m_folder = new StyledText(QString(), { .font = urbanistFont(12.5),
                                           .color = themeColor(&VesperPalette::textMuted),
                                           .elide = true });
    m_folder->setObjectName(QStringLiteral("folder"));
    QPushButton *changeFolder = textButton(QStringLiteral("Change…"), "changeFolder");
    connect(changeFolder, &QPushButton::clicked, this, [this] {
        // Detached because a slot cannot wait: it returns without the result, and an error from
        // the picker ends up on stderr.
        runDetached(pickFolder(), [](std::exception_ptr error) {
            std::fprintf(stderr, "pictarra: choosing the recordings folder: %s\n",
                         qPrintable(errorMessage(error)));
        });
    });
    QPushButton *open = textButton(QStringLiteral("Open"), "openFolder");
    connect(open, &QPushButton::clicked, this, [this] { openFolder(); });
    auto *format = new StyledText(QStringLiteral("MP4 (H.264 / H.265 video, AAC audio)"),
                                  { .font = urbanistFont(13), .elide = true });
    format->setObjectName(QStringLiteral("format"));
    auto *card = new PanelCard({
        new PanelRow(QStringLiteral("Recording folder"),
                     hbox({ { m_folder, 1 }, { changeFolder, 0 }, { open, 0 } }, 4)),
        new PanelRow(QStringLiteral("Format"), format),
    });
    return section(QStringLiteral("folder"), QStringLiteral("OUTPUT"), card);
}

QWidget *RecordingSettingsPanel::videoSection()
{
    m_resolution = dropdown("resolution");
    m_fps = dropdown("fps");
    m_codec = dropdown("codec");
    m_rateControl = dropdown("rateControl");
    m_quality = new QSlider(Qt::Horizontal);
    m_quality->setObjectName(QStringLiteral("quality"));
    m_quality->setRange(1, 100);
    m_quality->setSingleStep(1);
    m_quality->setPageStep(1);
    m_quality->setAccessibleName(QStringLiteral("Quality"));
    // Connected after setRange: raising the minimum to 1 moves a new slider from 0 to 1, which
    // would otherwise be reported as a change of quality.
    connect(m_quality, &QSlider::valueChanged, this,
            [this](int value) { change({ .quality = value }); });
    m_qualityValue = new StyledText(QString(), { .font = urbanistFont(13),
                                                 .alignment = Qt::AlignCenter });
    m_qualityValue->setObjectName(QStringLiteral("qualityValue"));
    m_qualityValue->setFixedWidth(36);
    m_bitrate = dropdown("bitrate");
    m_keyframe = dropdown("keyframe");
    m_cursor = toggleSwitch("cursor");
    m_cursor->setAccessibleName(QStringLiteral("Record the cursor"));
    connect(m_cursor, &QAbstractButton::toggled, this,
            [this](bool on) { change({ .cursor = on }); });
    m_countdown = dropdown("countdown");

    // These two rows are kept in members because sync() shows one or the other, depending on the
    // rate control.
    m_qualityRow = new PanelRow(QStringLiteral("Quality"),
                                hbox({ { m_quality, 1 }, { m_qualityValue, 0 } }, 8));
    m_bitrateRow = new PanelRow(QStringLiteral("Bitrate"), m_bitrate);
    // The empty widget beside the cursor switch takes the leftover width, so the switch stays at
    // the left.
    m_videoCard = new PanelCard({
        new PanelRow(QStringLiteral("Resolution"), m_resolution),
        new PanelRow(QStringLiteral("Frame rate"), m_fps),
        new PanelRow(QStringLiteral("Encoder"), m_codec),
        new PanelRow(QStringLiteral("Rate control"), m_rateControl),
        m_qualityRow,
        m_bitrateRow,
        new PanelRow(QStringLiteral("Keyframe interval"), m_keyframe),
        new PanelRow(QStringLiteral("Record the cursor"),
                     hbox({ { m_cursor, 0 }, { new QWidget, 1 } }, 0)),
        new PanelRow(QStringLiteral("Countdown"), m_countdown),
    });
    auto *note = new StyledText(QStringLiteral("8K and H.265 depend on your graphics card; if it "
                                               "can't encode them, recording says so when it "
                                               "starts."),
                                { .font = urbanistFont(11.5),
                                  .color = themeColor(&VesperPalette::textMuted),
                                  .wrap = true });
    note->setObjectName(QStringLiteral("encoderNote"));
    return section(QStringLiteral("movie"), QStringLiteral("VIDEO"), m_videoCard, note);
}

QWidget *RecordingSettingsPanel::audioSection()
{
    m_systemAudio = toggleSwitch("systemAudio");
    m_systemAudio->setAccessibleName(QStringLiteral("Computer audio"));
    connect(m_systemAudio, &QAbstractButton::toggled, this,
            [this](bool on) { change({ .systemAudio = on }); });
    m_systemAudioDevice = dropdown("systemAudioDevice");
    m_microphone = toggleSwitch("microphone");
    m_microphone->setAccessibleName(QStringLiteral("Microphone"));
    connect(m_microphone, &QAbstractButton::toggled, this,
            [this](bool on) { change({ .microphone = on }); });
    m_microphoneDevice = dropdown("microphoneDevice");
    // Shares its row with the microphone drop-down; sync() shows exactly one of them, so each can
    // have a stretch of 1.
    m_noMicrophone = new StyledText(QStringLiteral("No microphone found"),
                                    { .font = urbanistFont(13),
                                      .color = themeColor(&VesperPalette::textMuted) });
    m_noMicrophone->setObjectName(QStringLiteral("noMicrophone"));
    auto *card = new PanelCard({
        new PanelRow(QStringLiteral("Computer audio"),
                     hbox({ { m_systemAudio, 0 }, { m_systemAudioDevice, 1 } }, 8)),
        new PanelRow(QStringLiteral("Microphone"),
                     hbox({ { m_microphone, 0 }, { m_microphoneDevice, 1 }, { m_noMicrophone, 1 } },
                          8)),
    });
    return section(QStringLiteral("graphic_eq"), QStringLiteral("AUDIO"), card);
}

// Makes the control for one shortcut. `field` points to the member of Changes that it edits, so
// the same two callbacks serve all of them: with &Changes::pauseHotKey, both "Set" and the clear
// button touch only the pause shortcut.
HotKeyControl *RecordingSettingsPanel::hotKeyControl(const QString &name, HotKeyField field)
{
    auto *control = new HotKeyControl(
        [this, field] {
            // recordHotKey calls this function only if a shortcut was recorded and the panel still
            // exists, which keeps the captured `this` valid.
            runDetached(recordHotKey([this, field](const HotKeyBinding &binding) {
                            RecordingSettings::Changes changes;
                            changes.*field = std::optional<HotKeyBinding>(binding);
                            change(changes);
                        }),
                        [](std::exception_ptr error) {
                            std::fprintf(stderr, "pictarra: recording a shortcut: %s\n",
                                         qPrintable(errorMessage(error)));
                        });
        },
        [this, field] {
            // Clearing assigns an empty binding explicitly; a Changes object with the field left
            // alone would not say that the shortcut is to go.
            RecordingSettings::Changes changes;
            changes.*field = std::optional<HotKeyBinding>();
            change(changes);
        });
    control->setObjectName(name);
    return control;
}

QWidget *RecordingSettingsPanel::hotKeySection()
{
    using Changes = RecordingSettings::Changes;
    m_overlayHotKey = hotKeyControl(QStringLiteral("overlayHotKey"), &Changes::overlayHotKey);
    m_recordHotKey = hotKeyControl(QStringLiteral("recordHotKey"), &Changes::recordHotKey);
    m_pauseHotKey = hotKeyControl(QStringLiteral("pauseHotKey"), &Changes::pauseHotKey);
    m_startsFullScreen = dropdown("hotKeyStartsFullScreen");
    m_showsControls = dropdown("hotKeyShowsControls");
    m_showsControlsRow = new PanelRow(QStringLiteral("While it records"), m_showsControls);
    m_hotKeyCard = new PanelCard({
        new PanelRow(QStringLiteral("Open overlay"), m_overlayHotKey),
        new PanelRow(QStringLiteral("Start / stop recording"), m_recordHotKey),
        new PanelRow(QStringLiteral("Pause / resume"), m_pauseHotKey),
        new PanelRow(QStringLiteral("Record hotkey starts"), m_startsFullScreen),
        m_showsControlsRow,
    });
    return section(QStringLiteral("keyboard"), QStringLiteral("HOTKEYS"), m_hotKeyCard);
}

// Brings the controls into line with m_inputs and m_devices; the sections must exist. It must not
// report a change itself: the slider and the switches send signals when set from code, so these
// are blocked, while drop-downs call their action only on a pick. Without the blocking, an owner
// that calls update() from its handler could be answered with further reports.
void RecordingSettingsPanel::sync()
{
    const RecordingSettings &s = m_inputs.settings;
    m_folder->setText(folder());
    m_folder->setToolTip(folder());

    showChoices<int>(
        m_resolution, resolutionChoices(), s.outputHeight(),
        [this](int height) { change({ .outputHeight = height }); },
        [](const int &height) { return RecordingSettings::outputHeightLabel(height); });
    Choices<int> fps;
    for (int value : { 24, 30, 60, 120 })
        fps.append({ value, fpsText(value) });
    showChoices<int>(m_fps, fps, s.fps(), [this](int value) { change({ .fps = value }); },
                     &fpsText);
    // An unknown codec or rate control is shown by its stored name.
    const auto asIs = [](const QString &text) { return text; };
    showChoices<QString>(
        m_codec,
        { { QStringLiteral("auto"),
            QStringLiteral("Auto — H.264, or H.265 above 4K (recommended)") },
          { QStringLiteral("h264"), QStringLiteral("H.264 (plays everywhere, up to 4K)") },
          { QStringLiteral("hevc"), QStringLiteral("H.265 / HEVC (smaller files, up to 8K)") } },
        s.codec(), [this](QString codec) { change({ .codec = codec }); }, asIs);
    showChoices<QString>(
        m_rateControl,
        { { QStringLiteral("vbr"), QStringLiteral("VBR — variable bitrate") },
          { QStringLiteral("cbr"), QStringLiteral("CBR — constant bitrate") },
          { QStringLiteral("quality"), QStringLiteral("Quality — constant quality") } },
        s.rateControl(), [this](QString mode) { change({ .rateControl = mode }); }, asIs);
    // Exactly one of the two rows shows: the slider for constant quality, the bitrate for any
    // other mode, an unknown one included.
    const bool byQuality = s.rateControl() == QStringLiteral("quality");
    m_videoCard->setRowVisible(m_qualityRow, byQuality);
    m_videoCard->setRowVisible(m_bitrateRow, !byQuality);
    {
        // Also keeps the slider's limiting to 1..100 from being reported when the stored value
        // lies outside.
        const QSignalBlocker quiet(m_quality);
        m_quality->setValue(s.quality());
    }
    m_qualityValue->setText(QString::number(s.quality()));
    // A bitrate the list does not have shows "Auto" and stays stored until the user picks one.
    showChoices<int>(m_bitrate, bitrateChoices(), s.bitrateKbps(),
                     [this](int kbps) { change({ .bitrateKbps = kbps }); });
    showChoices<int>(
        m_keyframe,
        { { 1, QStringLiteral("1 s") }, { 2, QStringLiteral("2 s (recommended)") },
          { 5, QStringLiteral("5 s") } },
        s.keyframeSeconds(), [this](int seconds) { change({ .keyframeSeconds = seconds }); },
        [](const int &seconds) { return QString::number(seconds) + QStringLiteral(" s"); });
    {
        const QSignalBlocker quiet(m_cursor);
        m_cursor->setChecked(s.cursor());
    }
    showChoices<int>(
        m_countdown,
        { { 0, QStringLiteral("Off") }, { 3, QStringLiteral("3 seconds") },
          { 5, QStringLiteral("5 seconds") } },
        s.countdown(), [this](int seconds) { change({ .countdown = seconds }); },
        [](const int &seconds) { return QString::number(seconds) + QStringLiteral(" seconds"); });

    QList<AudioDevice> outputs;
    QList<AudioDevice> inputs;
    for (const AudioDevice &device : m_devices)
        (device.output ? outputs : inputs).append(device);
    {
        const QSignalBlocker quiet(m_systemAudio);
        m_systemAudio->setChecked(s.systemAudio());
    }
    // While the source is switched off the drop-down gets no action and is disabled, but it still
    // shows the stored device.
    showDevices(m_systemAudioDevice, outputs, s.systemAudioDevice(), s.systemAudio(),
                [this](std::optional<QString> id) { change({ .systemAudioDevice = id }); });
    {
        const QSignalBlocker quiet(m_microphone);
        m_microphone->setChecked(s.microphone());
    }
    showDevices(m_microphoneDevice, inputs, s.microphoneDevice(), s.microphone(),
                [this](std::optional<QString> id) { change({ .microphoneDevice = id }); });
    // With no inputs, which includes the time before the listing is done, the note takes the
    // drop-down's place.
    m_microphoneDevice->setVisible(!inputs.isEmpty());
    m_noMicrophone->setVisible(inputs.isEmpty());

    const auto label = [](const std::optional<HotKeyBinding> &binding) -> std::optional<QString> {
        if (!binding)
            return std::nullopt;
        return binding->label();
    };
    m_overlayHotKey->setLabel(label(s.overlayHotKey()));
    m_recordHotKey->setLabel(label(s.recordHotKey()));
    m_pauseHotKey->setLabel(label(s.pauseHotKey()));
    showChoices<bool>(
        m_startsFullScreen,
        { { true, QStringLiteral("Full screen, right away") },
          { false, QStringLiteral("Area selection first") } },
        s.hotKeyStartsFullScreen(), [this](bool on) { change({ .hotKeyStartsFullScreen = on }); });
    showChoices<bool>(
        m_showsControls,
        { { false, QStringLiteral("Nothing on screen, lowest load (like NVIDIA)") },
          { true, QStringLiteral("Show controls and drawing tools") } },
        s.hotKeyShowsControls(), [this](bool on) { change({ .hotKeyShowsControls = on }); });
    // The choice of on-screen controls is offered only while the hotkey is set to start at full
    // screen.
    m_hotKeyCard->setRowVisible(m_showsControlsRow, s.hotKeyStartsFullScreen());
}

// Starts the picker in the current folder and reports the result as a change. A missing action, a
// panel deleted meanwhile or an empty result all end it without a report.
QCoro::Task<> RecordingSettingsPanel::pickFolder()
{
    if (!m_actions.pickFolder)
        co_return;
    QPointer self(this);
    auto picker = m_actions.pickFolder(folder());
    const std::optional<QString> chosen = co_await picker;
    if (!self || !chosen)
        co_return;
    change({ .folder = std::optional<QString>(*chosen) });
}

// mkpath creates missing parent folders too and leaves an existing path as it is, so a folder that
// is not there yet can be opened as well.
void RecordingSettingsPanel::openFolder()
{
    const QString path = folder();
    QDir().mkpath(path);
    if (m_actions.openFolder)
        m_actions.openFolder(path);
}

// Waits for the shortcut dialog and passes the key and modifiers to `apply`; an empty result
// changes nothing. `apply` uses the panel, so it may run only after the check that the panel is
// still there.
QCoro::Task<> RecordingSettingsPanel::recordHotKey(std::function<void(const HotKeyBinding &)> apply)
{
    QPointer self(this);
    auto dialog = showHotKeyRecorderDialog(this);
    const std::optional<RecordedHotKey> recorded = co_await dialog;
    if (!self || !recorded)
        co_return;
    apply(HotKeyBinding(recorded->key, recorded->modifiers));
}

} // namespace pictarra::app
