/*
 * Plays the desktop for controller tests without touching a real one. The classes implement the
 * plugin interfaces with public fields: a test sets some of them to choose how the desktop behaves
 * and reads others to see what was asked. Events go the other way, through helpers that call the
 * registered listeners or stored handlers directly, on the caller's stack. FakePlatform holds one
 * of each, links the grabber to the window manager so that a grab can note whether the window was
 * showing, and hands out plain pointers in a Platform, so it must outlive whatever uses them.
 */
#pragma once

// Fakes of the platform plugins for controller tests: they record what the controller asks for
// and let a test raise the desktop's events.
#include "plugins/platform.h"

#include <QImage>
#include <QStringList>
#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

namespace pictarra::testing {

using namespace pictarra::plugins;

// Keeps the window's state in fields that change at once, with counters for repeated calls. Only
// isVisible() can disagree with the state, through the hide lag.
class FakeWindowManager : public WindowManager
{
public:
    std::vector<WindowListener *> listeners;
    bool ready = false;
    Options options;
    bool preventClose = false;
    bool visible = false;
    bool skipTaskbar = true;
    bool fullScreen = false;
    TitleBarStyle titleBarStyle = TitleBarStyle::normal;
    bool windowButtonsVisible = true;
    QSizeF size;
    QRectF lastBounds;
    int setBoundsCount = 0;
    std::optional<MonitorGeometry> coverMonitor;
    int coverMonitorCount = 0;
    int centerCount = 0;
    int focusCount = 0;
    int showCount = 0;
    std::optional<Brightness> brightness;
    double ratio = 1.0;
    // How many visibility queries still report the window after a hide (the server lags).
    int hideLag = 0;
    int visibilityQueries = 0;
    int pendingLag = 0;
    // The order of calls across methods, for tests where sequence matters, such as hiding before
    // leaving full screen. Not every call is written here: setSize(), setSkipTaskbar() and
    // centerOnCursorScreen(), for instance, leave no entry.
    QStringList log;

    void addListener(WindowListener *l) override { listeners.push_back(l); }
    void removeListener(WindowListener *l) override
    {
        listeners.erase(std::remove(listeners.begin(), listeners.end(), l), listeners.end());
    }
    void waitUntilReadyToShow(const Options &o) override
    {
        ready = true;
        options = o;
    }
    void setPreventClose(bool p) override { preventClose = p; }
    void show() override
    {
        visible = true;
        // Showing ends any lag left from an earlier hide, so it can't leak into a later one.
        pendingLag = 0;
        ++showCount;
        log << QStringLiteral("show");
    }
    void hide() override
    {
        visible = false;
        pendingLag = hideLag;
        log << QStringLiteral("hide");
    }
    void focus() override
    {
        ++focusCount;
        log << QStringLiteral("focus");
    }
    bool isVisible() override
    {
        // Each query uses up one step of the lag. With `hideLag` 2, the first two queries after
        // hide() return true and the third false, so code that polls until the window is gone
        // makes three queries.
        ++visibilityQueries;
        if (!visible && pendingLag > 0) {
            --pendingLag;
            return true;
        }
        return visible;
    }
    void setSkipTaskbar(bool s) override { skipTaskbar = s; }
    void setFullScreen(bool f) override
    {
        fullScreen = f;
        log << (f ? QStringLiteral("fullscreen") : QStringLiteral("leave-fullscreen"));
    }
    bool isFullScreen() override { return fullScreen; }
    void setTitleBarStyle(TitleBarStyle s, bool buttons) override
    {
        titleBarStyle = s;
        windowButtonsVisible = buttons;
    }
    void setSize(const QSizeF &s) override { size = s; }
    void setBounds(const QRectF &b) override
    {
        lastBounds = b;
        ++setBoundsCount;
        log << QStringLiteral("bounds");
    }
    // Returns what setBounds() last stored; setSize() does not change it.
    QRectF bounds() override { return lastBounds; }
    // Every monitor is drawn at `ratio`.
    MonitorGeometry monitorGeometry(const QRect &physical) override
    {
        return MonitorGeometry(physical, ratio);
    }
    void setCoverMonitor(const MonitorGeometry &monitor) override
    {
        coverMonitor = monitor;
        ++coverMonitorCount;
        log << QStringLiteral("monitor");
    }
    void centerOnCursorScreen() override { ++centerCount; }
    void setBrightness(Brightness b) override { brightness = b; }
    bool alwaysOnTop = false;
    QColor background;
    void setAlwaysOnTop(bool onTop) override
    {
        alwaysOnTop = onTop;
        log << (onTop ? QStringLiteral("on-top") : QStringLiteral("not-on-top"));
    }
    void setBackgroundColor(const QColor &color) override
    {
        background = color;
        log << QStringLiteral("background");
    }
    double devicePixelRatio() override { return ratio; }

    // Tells the listeners, in the order they were added, that the user wants to close. It leaves
    // `visible` alone and ignores `preventClose`, so what happens next is up to the listeners.
    void requestClose()
    {
        for (auto *l : listeners)
            l->onWindowClose();
    }
};

class FakeTray : public Tray
{
public:
    std::vector<TrayListener *> listeners;
    bool available = true;
    QString icon;
    QString toolTip;
    std::vector<TrayMenuItem> menu;
    int popUps = 0;

    void addListener(TrayListener *l) override { listeners.push_back(l); }
    void removeListener(TrayListener *l) override
    {
        listeners.erase(std::remove(listeners.begin(), listeners.end(), l), listeners.end());
    }
    bool isAvailable() override { return available; }
    void setIcon(const QString &path) override { icon = path; }
    void setToolTip(const QString &t) override { toolTip = t; }
    std::vector<TrayMenuItem> setContextMenu(const std::vector<TrayMenuItem> &items) override
    {
        menu = items;
        // Numbers the items by position from 1, so three items get ids 1, 2 and 3, replacing any
        // ids passed in. The numbered list is returned because the caller needs the ids to
        // recognise later clicks.
        for (std::size_t i = 0; i < menu.size(); ++i)
            menu[i].id = int(i) + 1;
        return menu;
    }
    void popUpContextMenu() override { ++popUps; }
    void destroy() override { }

    void leftClick()
    {
        for (auto *l : listeners)
            l->onTrayIconMouseDown();
    }
    void rightClick()
    {
        for (auto *l : listeners)
            l->onTrayIconRightMouseDown();
    }
    // Tests name an item by its key, but listeners must find it by the id that setContextMenu()
    // returned. A key that is not in the menu raises nothing.
    void clickItem(const QString &key)
    {
        for (const auto &item : menu) {
            if (item.key == key) {
                // The desktop names the item only by its id.
                TrayMenuItem clicked;
                clicked.id = item.id;
                for (auto *l : listeners)
                    l->onTrayMenuItemClick(clicked);
            }
        }
    }
};

// Both the registrar and the probe, so a test can make the two disagree: isFree() may say yes
// while registerHotKey() then throws.
class FakeHotKey : public GlobalHotKey, public HotKeyProbe
{
public:
    // False: a session without any way to take global shortcuts (no X11 display).
    bool available = true;
    struct Registration
    {
        HotKey hotKey;
        std::function<void(const HotKey &)> handler;
    };
    std::vector<Registration> registered;
    int unregisterAllCount = 0;
    bool taken = false;
    // The display server refuses the grab although the probe found the combination free.
    bool refuseRegistration = false;
    int probes = 0;

    bool isAvailable() override { return available; }
    // Drops capture and recording shortcuts alike. Desktop triggers and their handler stay.
    void unregisterAll() override
    {
        ++unregisterAllCount;
        registered.clear();
        recordingRegistered.clear();
    }
    // The recording shortcuts (registered only in builds that offer recording) are kept apart,
    // so that `registered`, `taken` and `probes` speak of the capture shortcut in every build.
    std::vector<Registration> recordingRegistered;
    static bool isRecordingShortcut(const HotKey &hotKey)
    {
        return hotKey.identifier == QLatin1String("overlay") ||
            hotKey.identifier == QLatin1String("record") ||
            hotKey.identifier == QLatin1String("pause");
    }
    void registerHotKey(const HotKey &hotKey, std::function<void(const HotKey &)> h) override
    {
        // Recording shortcuts branch off first, so `refuseRegistration` never makes them fail. For
        // the others the throw comes before the push, and a refused shortcut leaves `registered`
        // as it was.
        if (isRecordingShortcut(hotKey)) {
            recordingRegistered.push_back({ hotKey, std::move(h) });
            return;
        }
        if (refuseRegistration)
            throw std::runtime_error("XGrabKey failed: the combination is held by another program");
        registered.push_back({ hotKey, std::move(h) });
    }
    // Keys another program holds, whatever `taken` says.
    std::vector<PhysicalKey> takenKeys;
    bool isFree(const HotKey &hotKey) override
    {
        // The order of checks matters: a key in `takenKeys` is refused for any shortcut and not
        // counted as a probe; a recording shortcut is then free whatever `taken` says; only the
        // rest count in `probes` and follow `taken`.
        if (std::find(takenKeys.begin(), takenKeys.end(), hotKey.key) != takenKeys.end())
            return false;
        if (isRecordingShortcut(hotKey))
            return true;
        ++probes;
        return !taken;
    }
    // Presses the recording shortcut registered under `identifier`; false when none is.
    bool press(const QString &identifier)
    {
        // Works on a copy, because a handler may register or unregister shortcuts and so change
        // the vector during the loop.
        auto copy = recordingRegistered;
        for (auto &r : copy) {
            if (r.hotKey.identifier == identifier) {
                r.handler(r.hotKey);
                return true;
            }
        }
        return false;
    }
    void press()
    {
        auto copy = registered;
        for (auto &r : copy)
            r.handler(r.hotKey);
    }

    // A desktop that takes the key itself and answers later.
    std::map<QString, DesktopTrigger> triggers;
    std::function<void()> triggerHandler;
    std::optional<DesktopTrigger> desktopTrigger(const QString &identifier) override
    {
        // No entry means the desktop has given no answer for this shortcut.
        const auto it = triggers.find(identifier);
        return it == triggers.end() ? std::nullopt : std::optional(it->second);
    }
    void setDesktopTriggerHandler(std::function<void()> handler) override
    {
        triggerHandler = std::move(handler);
    }
    void answer(const QString &identifier, DesktopTrigger trigger)
    {
        // Stored before the handler runs, so a handler that calls desktopTrigger() already sees
        // the new answer. With no handler set, the answer simply waits to be read.
        triggers[identifier] = std::move(trigger);
        if (triggerHandler)
            triggerHandler();
    }
};

class FakeDesktopShortcuts : public DesktopShortcutSettings
{
public:
    bool canAdd = true;
    QString failure;
    struct Added
    {
        QString name;
        QString command;
        HotKey trigger;
    };
    std::vector<Added> added;

    bool canAddCustomShortcut() override { return canAdd; }
    QString addCustomShortcut(const QString &name, const QString &command,
                              const HotKey &trigger) override
    {
        // An empty string means success. With `failure` set, the text is returned and nothing is
        // added, so `added` lists only shortcuts that were accepted.
        if (failure.isEmpty())
            added.push_back({ name, command, trigger });
        return failure;
    }
};

class FakeGrabber : public ScreenGrabber
{
public:
    bool access = true;
    std::optional<ScreenRect> monitor = ScreenRect { 0, 0, 1920, 1080 };
    bool fail = false;
    // What a failing grab says about why; empty: it gives no reason.
    QString failReason;
    std::vector<QRect> grabs;
    // Whether the window was visible at the moment of each grab.
    std::vector<bool> windowVisibleAtGrab;
    FakeWindowManager *windowManager = nullptr;

    bool ensureAccess() override { return access; }
    std::optional<ScreenRect> monitorRectAtCursor() override { return monitor; }
    QRect primaryMonitor { 0, 0, 1920, 1080 };
    QRect primaryMonitorRect() override { return primaryMonitor; }
    std::optional<QImage> grab(const QRect &area) override
    {
        // Noted before the failure check, so failed attempts count too.
        grabs.push_back(area);
        // Reads the field, not isVisible(), which would use up a step of the hide lag and count as
        // a query. With a window manager linked, entry i here belongs to entry i of `grabs`.
        if (windowManager)
            windowVisibleAtGrab.push_back(windowManager->visible);
        if (fail)
            return std::nullopt;
        // One image pixel per unit of the area, whatever `ratio` the window manager reports, in a
        // flat colour that tests can recognise.
        QImage image(area.size(), QImage::Format_RGB32);
        image.fill(QColor(10, 20, 30));
        return image;
    }
    QCoro::Task<GrabResult> grabLater(QRect area) override
    {
        // Goes through grab(), so both ways leave the same records, and finishes without
        // suspending.
        std::optional<QImage> image = grab(area);
        // The test of `image` after the move is sound: a moved-from optional still says it holds a
        // value, so the reason is given only when the grab failed.
        co_return GrabResult { std::move(image), image ? QString() : failReason };
    }
};

class FakeAppearance : public Appearance
{
public:
    Brightness brightness = Brightness::light;
    std::map<int, std::function<void()>> handlers;
    int nextId = 1;
    Brightness platformBrightness() override { return brightness; }
    int addChangeHandler(std::function<void()> h) override
    {
        handlers.emplace(nextId, std::move(h));
        // Returns the id just used, then advances; ids start at 1 and are not reused after a
        // removal.
        return nextId++;
    }
    void removeChangeHandler(int id) override { handlers.erase(id); }
    void change(Brightness b)
    {
        brightness = b;
        // The new brightness is already in place when the handlers run, and the copy lets one
        // remove itself. A handler removed by an earlier one in the same round is still called.
        const auto copy = handlers;
        for (const auto &[id, handler] : copy)
            handler();
    }
};

class FakeClipboard : public Clipboard
{
public:
    void writePng(const QByteArray &) override { }
    void writeText(const QString &) override { }
};

class FakeUrlLauncher : public UrlLauncher
{
public:
    std::vector<QUrl> launched;
    bool launch(const QUrl &url) override
    {
        launched.push_back(url);
        return true;
    }
};

// A folder picker that answers with `folder` (none: cancelled) and remembers where it started.
class FakeFileSelector : public FileSelector
{
public:
    std::optional<QString> folder;
    std::vector<std::optional<QString>> folderStarts;
    // Saving always answers as if cancelled; only the folder picker can be given a result.
    QCoro::Task<std::optional<QString>> saveFile(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickFolder(std::optional<QString> start) override
    {
        folderStarts.push_back(start);
        co_return folder;
    }
};

struct FakePlatform
{
    FakeWindowManager windowManager;
    FakeTray tray;
    FakeHotKey hotKey;
    FakeDesktopShortcuts desktopShortcuts;
    FakeGrabber grabber;
    FakeAppearance appearance;
    FakeClipboard clipboard;
    FakeUrlLauncher urlLauncher;
    FakeFileSelector fileSelector;

    // The grabber keeps a pointer to this object's window manager, so a copied FakePlatform would
    // still report the original's visibility.
    FakePlatform() { grabber.windowManager = &windowManager; }

    Platform platform()
    {
        Platform p;
        p.windowManager = &windowManager;
        p.tray = &tray;
        p.hotKey = &hotKey;
        // The same object as `hotKey`, so probes and registrations share one set of fields.
        p.hotKeyProbe = &hotKey;
        p.desktopShortcuts = &desktopShortcuts;
        p.screenGrabber = &grabber;
        p.clipboard = &clipboard;
        p.urlLauncher = &urlLauncher;
        p.fileSelector = &fileSelector;
        p.appearance = &appearance;
        return p;
    }
};

} // namespace pictarra::testing
