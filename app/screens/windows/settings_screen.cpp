/*
 * Builds the settings window's tabs and edits a draft of the settings that reaches the owner only
 * on Save. A control's callback makes a changed copy of the draft and passes it to setDraft(),
 * which stores it and calls sync() to bring the controls back in line with it. The start-at-login
 * choice is kept apart from the draft, in an optional that stays empty until the user flips the
 * switch. Choosing a folder and recording a shortcut are coroutines, which may finish after the
 * screen is gone. The theme is the one choice that is also passed on at once, as a preview.
 */
#include "app/screens/windows/settings_screen.h"

#include "app/controls/chrome/glass_container.h"
#include "app/controls/chrome/hotkey_recorder_dialog.h"
#include "app/controls/chrome/pill_button.h"
#include "app/controls/chrome/styled_text.h"
#include "app/controls/chrome/toggle_switch.h"
#include "app/controls/recording/recording_settings_panel.h"
#include "app/detached.h"
#include "app/models/hotkey_binding.h"
#include "app/models/hotkey_preset.h"
#include "app/screens/windows/home_parts.h"
#include "app/screens/screen_parts.h"
#include "app/screens/windows/settings_parts.h"
#include "app/screens/windows/settings_rows.h"
#include "app/theme/app_fonts.h"
#include "app/theme/vesper_style.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace pictarra::app {

namespace {

const QString kCustom = QStringLiteral("custom");
constexpr int kSectionGap = 22; // between one section's card and the next heading
constexpr int kLabelGap = 10; // between a heading and its card

// The widgets come in without a parent and belong to the holder once added; the holder itself has
// no parent until the caller places it.
QWidget *column(const QList<QWidget *> &widgets, int spacing = 0)
{
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    return holder;
}

// A heading over its card.
QWidget *section(const QString &icon, const QString &title, QWidget *card)
{
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    // The gap to the next heading is this section's bottom margin, so sections can be stacked with
    // no spacing of their own, and the last one keeps the gap too.
    layout->setContentsMargins(0, 0, 0, kSectionGap);
    layout->setSpacing(kLabelGap);
    auto *label = new SectionLabel(icon, title);
    layout->addWidget(label);
    layout->addWidget(card);
    return holder;
}

} // namespace

QString settingsTabLabel(SettingsTab tab)
{
    // There is no default case, so a compiler that checks switches over enums can point here when
    // a tab is added. A value outside the enum gives an empty label.
    switch (tab) {
    case SettingsTab::general:
        return QStringLiteral("Settings");
    case SettingsTab::afterCapture:
        return QStringLiteral("After capture");
    case SettingsTab::saveFolder:
        return QStringLiteral("Save folder");
    case SettingsTab::recording:
        return QStringLiteral("Recording");
    }
    return {};
}

SettingsScreen::SettingsScreen(Inputs inputs, Actions actions, QWidget *parent)
    : WindowScreen(parent)
    , m_inputs(std::move(inputs))
    , m_actions(std::move(actions))
    , m_draft(m_inputs.settings)
{
    // The order here sets the order of the labels, the chips and m_pages, and showTab() uses one
    // index for all of them, so the three lists must be built from m_tabs alone.
    m_tabs = { SettingsTab::general, SettingsTab::afterCapture, SettingsTab::saveFolder };
    if (m_inputs.recordingTab)
        m_tabs.append(SettingsTab::recording);
    QStringList labels;
    for (SettingsTab tab : m_tabs)
        labels << settingsTabLabel(tab);

    auto back = [this] {
        if (m_actions.onClose)
            m_actions.onClose();
    };
    m_back = makeBackButton(back);
    setBackAction(back);
    m_tabBar = new TabBar(labels, 0, [this](int index) { showTab(m_tabs.value(index)); });
    m_save = new PillButton(QStringLiteral("Save"), [this] { save(); },
                            { .icon = {}, .glass = false, .compact = true });
    m_save->setObjectName(QStringLiteral("save"));

    m_list = new ScrollList(false);
    for (SettingsTab tab : m_tabs) {
        QWidget *page = pageFor(tab);
        page->setVisible(tab == m_tab);
        m_list->column()->addWidget(page);
        m_pages.append(page);
    }
    m_list->column()->addStretch(1);

    setFrame({ .title = {},
               .tabBar = m_tabBar,
               .leading = m_back,
               .actions = { m_save },
               .showBrand = false },
             m_list, QMargins(20, 68, 20, 20));

    // Tab order follows the window from top to bottom.
    QList<QWidget *> order { m_back };
    for (QAbstractButton *chip : m_tabBar->chips())
        order << chip;
    order << m_save;
    for (QWidget *page : m_pages) {
        for (QWidget *w : page->findChildren<QWidget *>()) {
            // Pages that are hidden now are chained as well, since Tab passes over hidden widgets
            // and the order then holds whichever page is shown.
            if (w->focusPolicy() & Qt::TabFocus)
                order << w;
        }
    }
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    // Comes after the pages are built, as sync() fills in texts and checks that the builders leave
    // empty, such as the chosen hotkey and the folder.
    sync();
    if (m_inputs.tab == QStringLiteral("recording"))
        showTab(SettingsTab::recording); // does nothing where the tab is not offered
}

void SettingsScreen::update(const Inputs &inputs)
{
    // The draft started from the settings the screen was opened with and lives on.
    m_inputs = inputs;
    // The switch follows news from outside only until the user has touched it; from then on
    // m_startAtLogin holds the user's choice. setOn() is silent, so this does not count as a
    // touch.
    if (m_startAtLoginRow && !m_startAtLogin && m_inputs.startAtLogin)
        m_startAtLoginRow->setOn(*m_inputs.startAtLogin);
    sync();
}

// None where the setting is not offered at all. Otherwise the user's choice wins over the reported
// state: reported off and flipped on gives true, and reported off and untouched gives false.
std::optional<bool> SettingsScreen::startAtLoginDraft() const
{
    if (!m_inputs.startAtLogin)
        return std::nullopt;
    return m_startAtLogin ? m_startAtLogin : m_inputs.startAtLogin;
}

QWidget *SettingsScreen::pageFor(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general:
        return generalTab();
    case SettingsTab::afterCapture:
        return afterCaptureTab();
    case SettingsTab::saveFolder:
        return saveFolderTab();
    case SettingsTab::recording:
        return recordingTab();
    }
    return new QWidget;
}

QWidget *SettingsScreen::generalTab()
{
    m_themeSelector =
        new ThemeSelector(m_draft.themeMode(), [this](ThemeMode mode) { pickTheme(mode); });

    auto *radios = new QWidget;
    auto *rows = new QVBoxLayout(radios);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    m_hotKeys = new QButtonGroup(this);
    for (const HotKeyPreset &preset : HotKeyPreset::all()) {
        auto *radio = new OptionRadio(formatHotKey(preset.key(), preset.modifiers()));
        radio->setObjectName(QStringLiteral("preset:") + preset.id());
        // This id ties the button to the draft: the click handler below stores it and sync() looks
        // for it to find the button to check.
        radio->setProperty("presetId", preset.id());
        m_hotKeys->addButton(radio);
        rows->addWidget(radio);
    }
    rows->addSpacing(4);
    rows->addWidget(makeDivider());
    rows->addSpacing(4);

    auto *customRow = new QHBoxLayout;
    customRow->setSpacing(8);
    m_customRadio = new OptionRadio(QString());
    m_customRadio->setObjectName(QStringLiteral("preset:custom"));
    m_customRadio->setProperty("presetId", kCustom);
    m_hotKeys->addButton(m_customRadio);
    customRow->addWidget(m_customRadio, 1);
    m_recordButton = new QPushButton;
    m_recordButton->setObjectName(QStringLiteral("recordCustom"));
    m_recordButton->setFlat(true);
    m_recordButton->setAutoDefault(true); // Enter presses it too
    m_recordButton->setFont(urbanistFont(13, 600));
    m_recordButton->setFixedHeight(36);
    connect(m_recordButton, &QPushButton::clicked, this, [this] {
        runDetached(recordCustomHotKey(), screenStepFailed("recording a shortcut"));
    });
    customRow->addWidget(m_recordButton, 0, Qt::AlignVCenter);
    rows->addLayout(customRow);
    // The desktop answers a binding later, and the user may change it there at any time.
    m_desktopTrigger = new StyledText(QString(), { .font = urbanistFont(13), .wrap = true });
    m_desktopTrigger->setObjectName(QStringLiteral("desktopTrigger"));
    rows->addWidget(m_desktopTrigger);

    connect(m_hotKeys, &QButtonGroup::buttonClicked, this, [this](QAbstractButton *button) {
        const QString id = button->property("presetId").toString();
        // buttonClicked comes from clicks and not from setChecked(), so the checks made in sync()
        // do not end up here. A click on the choice already in the draft changes nothing.
        if (id != m_draft.hotKeyPresetId())
            setDraft(m_draft.copyWith({ .hotKeyPresetId = id }));
    });

    auto *preferences = new QuietLink(QStringLiteral("Open compact preferences"), [this] {
        if (m_actions.onOpenPreferences)
            m_actions.onOpenPreferences();
    });
    preferences->setObjectName(QStringLiteral("openPreferences"));
    auto *preferencesRow = new QWidget;
    auto *preferencesLayout = new QHBoxLayout(preferencesRow);
    preferencesLayout->setContentsMargins(0, 0, 0, 0);
    preferencesLayout->addStretch(1);
    preferencesLayout->addWidget(preferences);

    QList<QWidget *> parts {
        section(QStringLiteral("contrast"), QStringLiteral("APPEARANCE"), m_themeSelector),
        section(QStringLiteral("keyboard"), QStringLiteral("CAPTURE HOTKEY"),
                glassCard(radios, QMargins(12, 8, 12, 8))),
    };
    // The row exists only if the state was known when the screen was built, so m_startAtLoginRow
    // can be null and is tested before use in update().
    if (m_inputs.startAtLogin) {
        m_startAtLoginRow = new SwitchRow(QStringLiteral("Start Pictarra when you log in"),
                                          *m_inputs.startAtLogin, [this](bool on) {
                                              // Kept out of the draft, since it goes to an action
                                              // of its own in save().
                                              m_startAtLogin = on;
                                          });
        m_startAtLoginRow->setObjectName(QStringLiteral("startAtLogin"));
        parts << section(QStringLiteral("login"), QStringLiteral("STARTUP"),
                         glassCard(m_startAtLoginRow, QMargins(16, 8, 12, 8)));
    }
    parts << preferencesRow;
    return column(parts);
}

QWidget *SettingsScreen::afterCaptureTab()
{
    m_autoCopy =
        new SwitchRow(QStringLiteral("Auto-copy to clipboard"), m_draft.autoCopyOnCapture(),
                      [this](bool on) { setDraft(m_draft.copyWith({ .autoCopyOnCapture = on })); });
    m_autoUpload = new SwitchRow(
        QStringLiteral("Auto-upload and copy link"), m_draft.autoUploadOnCapture(),
        [this](bool on) { setDraft(m_draft.copyWith({ .autoUploadOnCapture = on })); });
    m_autoCopy->setObjectName(QStringLiteral("autoCopy"));
    m_autoUpload->setObjectName(QStringLiteral("autoUpload"));
    return column(
        { section(QStringLiteral("tune"), QStringLiteral("AFTER CAPTURE"),
                  glassCard(column({ m_autoCopy, m_autoUpload }, 4), QMargins(16, 8, 12, 8))) });
}

QWidget *SettingsScreen::saveFolderTab()
{
    m_folderRow = new ChevronRow(QString(), [this] {
        runDetached(pickSaveDirectory(), screenStepFailed("choosing the save folder"));
    });
    m_folderRow->setObjectName(QStringLiteral("saveFolder"));
    return column({ section(QStringLiteral("folder"), QStringLiteral("DEFAULT SAVE FOLDER"),
                            glassCard(m_folderRow, QMargins(8, 8, 8, 8))) });
}

QWidget *SettingsScreen::recordingTab()
{
    m_recordingPanel = new RecordingSettingsPanel(
        { m_draft.recording() },
        { .onSettingsChanged =
              [this](const RecordingSettings &recording) {
                  // The new draft goes through sync() and so returns to the panel's update() while
                  // the panel is still inside this callback.
                  setDraft(m_draft.copyWith({ .recording = recording }));
              },
          .listAudioDevices = m_actions.onListAudioDevices,
          .pickFolder = m_actions.onPickFolderFrom,
          .openFolder = m_actions.onOpenFolder });
    return m_recordingPanel;
}

void SettingsScreen::sync()
{
    if (m_themeSelector)
        m_themeSelector->setMode(m_draft.themeMode());
    if (m_hotKeys) {
        const bool hasCustom = hasCustomHotKey(m_draft);
        m_customRadio->setText(recordedHotKeyLabel(m_draft).value_or(QStringLiteral("Custom…")));
        // The custom row can be chosen only once a shortcut is recorded, which keeps a click from
        // storing the custom id with no keys behind it.
        m_customRadio->setEnabled(hasCustom);
        m_recordButton->setText(hasCustom ? QStringLiteral("Change") : QStringLiteral("Record"));
        QAbstractButton *selected = nullptr;
        for (QAbstractButton *button : m_hotKeys->buttons()) {
            if (button->property("presetId").toString() == m_draft.hotKeyPresetId())
                selected = button;
        }
        // An id no row has ("none", or one this version does not know) selects none of them.
        m_hotKeys->setExclusive(false);
        // An exclusive group refuses to uncheck its checked button, so the group must be
        // non-exclusive during this loop for the case where `selected` is null.
        for (QAbstractButton *button : m_hotKeys->buttons())
            button->setChecked(button == selected);
        // Exclusive again, so that the next click on a row unchecks the one before it.
        m_hotKeys->setExclusive(true);
    }
    if (m_desktopTrigger) {
        const QString &trigger = m_inputs.desktopTrigger;
        m_desktopTrigger->setText(
            trigger.isEmpty() ? QString()
                              : QStringLiteral("Your desktop runs the screenshot shortcut on ") +
                    trigger + QStringLiteral("; change it in its keyboard settings."));
        m_desktopTrigger->setVisible(!trigger.isEmpty());
    }
    // Both switches are made together in afterCaptureTab(), so testing one is enough.
    if (m_autoCopy) {
        m_autoCopy->setOn(m_draft.autoCopyOnCapture());
        m_autoUpload->setOn(m_draft.autoUploadOnCapture());
    }
    if (m_folderRow) {
        const QString folder = m_draft.saveDirectory().value_or(QString());
        // A folder that was never set and one that is empty read the same here, as both end up as
        // an empty string.
        m_folderRow->setText(folder.isEmpty() ? QStringLiteral("Ask me every time") : folder);
        m_folderRow->setAccessibleName(m_folderRow->text());
        m_folderRow->update();
    }
    if (m_recordingPanel)
        m_recordingPanel->update({ m_draft.recording() });
}

// The way each edit of the draft takes. The controls that sync() sets do not report back from it:
// the switches are silenced, and the hotkey group and theme segments report clicks only.
void SettingsScreen::setDraft(AppSettings draft)
{
    m_draft = std::move(draft);
    sync();
}

void SettingsScreen::showTab(SettingsTab tab)
{
    const int index = int(m_tabs.indexOf(tab));
    // A tab that this screen does not offer is ignored, and the current page stays.
    if (index < 0)
        return;
    m_tab = tab;
    // Also run after a click on a chip, when the bar has already marked it; setCurrent() does not
    // call back, so this does not loop.
    m_tabBar->setCurrent(index);
    for (int i = 0; i < m_pages.size(); ++i)
        m_pages[i]->setVisible(i == index);
}

void SettingsScreen::pickTheme(ThemeMode mode)
{
    setDraft(m_draft.copyWith({ .themeMode = mode }));
    // The preview starts with the draft already updated. Nothing is stored by it; the mode goes to
    // the owner for keeping with the rest of the draft in save().
    if (m_actions.onPreviewTheme)
        m_actions.onPreviewTheme(mode);
}

QCoro::Task<> SettingsScreen::pickSaveDirectory()
{
    if (!m_actions.onPickFolder)
        co_return;
    // The screen can be destroyed while the picker is open, and the coroutine would then resume
    // with a dangling `this`. The guard is a local, so it can still be read at that point, and it
    // has to be tested before a member is touched.
    QPointer self(this);
    auto picker = m_actions.onPickFolder();
    const std::optional<QString> folder = co_await picker;
    // No folder means the user backed out, and the draft keeps the one it had.
    if (!self || !folder)
        co_return;
    setDraft(m_draft.copyWith({ .saveDirectory = *folder }));
}

QCoro::Task<> SettingsScreen::recordCustomHotKey()
{
    // Guards against the screen going away while the dialog is open, as in pickSaveDirectory().
    QPointer self(this);
    auto dialog = showHotKeyRecorderDialog(this);
    const std::optional<RecordedHotKey> recorded = co_await dialog;
    if (!self || !recorded)
        co_return;
    QStringList modifiers;
    for (plugins::HotKeyModifier modifier : recorded->modifiers)
        modifiers << modifierName(modifier);
    // The id and the keys change in one copy, so sync() sees them together: it enables the custom
    // row, labels it with the new shortcut and checks it. Recording a shortcut therefore also
    // selects it.
    setDraft(m_draft.copyWith({ .hotKeyPresetId = kCustom,
                                .customHotKeyUsage = std::int64_t(recorded->key.usage),
                                .customHotKeyModifiers = modifiers }));
}

void SettingsScreen::save()
{
    // Handed over without waiting: the controller stores it and registers the shortcut.
    if (m_actions.onSave)
        m_actions.onSave(m_draft);
    // Called only for a real change: a switch flipped on and then off again holds false, equals a
    // reported false and is skipped. The comparison uses the latest state given to update(), not
    // the one the screen was opened with.
    if (m_startAtLogin && m_startAtLogin != m_inputs.startAtLogin && m_actions.onStartAtLogin)
        m_actions.onStartAtLogin(*m_startAtLogin);
    // Closing comes last, because the calls above still read this screen's members and the owner
    // may drop the screen in answer to it.
    if (m_actions.onClose)
        m_actions.onClose();
}

} // namespace pictarra::app
