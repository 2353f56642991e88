// GLib first: its headers name struct members "signals", which Qt's keywords would rewrite.
#include <gio/gio.h>

#include "plugins/hotkey/gnome_shortcut_settings.h"

#include "plugins/hotkey/keysym_name.h"

#include <QStringList>

#include <memory>

namespace pictarra::plugins {

namespace {

constexpr const char *kMediaKeys = "org.gnome.settings-daemon.plugins.media-keys";
constexpr const char *kCustom = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
// Ends in a slash, as GSettings demands of a path; entry names such as custom0/ are appended
// directly to it.
constexpr const char *kCustomFolder =
    "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/";

struct ObjectUnref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
using Settings = std::unique_ptr<GSettings, ObjectUnref>;

struct StrvFree
{
    void operator()(gchar **list) const { g_strfreev(list); }
};
struct StringFree
{
    void operator()(gchar *text) const { g_free(text); }
};
// A schema is reference counted but is not a GObject, so ObjectUnref cannot release it.
struct SchemaUnref
{
    void operator()(GSettingsSchema *schema) const { g_settings_schema_unref(schema); }
};

// Must come before g_settings_new, which aborts the whole program when the schema is missing. TRUE
// extends the lookup to the parent schema sources.
bool schemaInstalled(const char *id)
{
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    if (!source)
        return false;
    const std::unique_ptr<GSettingsSchema, SchemaUnref> schema(
        g_settings_schema_source_lookup(source, id, TRUE));
    return schema != nullptr;
}

// The variable is a colon-separated list whose entries are compared whole: "ubuntu:GNOME" matches,
// "GNOME-Flashback" alone does not. Unset gives an empty list and false.
bool isGnome()
{
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &desktop : desktops) {
        if (desktop.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// GLib hands over a newly allocated string; fromUtf8 copies it before the holder frees it.
QString stringKey(GSettings *settings, const char *key)
{
    const std::unique_ptr<gchar, StringFree> value(g_settings_get_string(settings, key));
    return QString::fromUtf8(value.get());
}

Settings customAt(const QByteArray &path)
{
    return Settings(g_settings_new_with_path(kCustom, path.constData()));
}

} // namespace

bool GnomeShortcutSettings::canAddCustomShortcut()
{
    return isGnome() && schemaInstalled(kMediaKeys) && schemaInstalled(kCustom);
}

// Modifiers come out in the fixed order below, whatever their order in the hotkey. Caps Lock and
// Fn have no branch here and leave no trace in the text.
QString GnomeShortcutSettings::accelerator(const HotKey &hotKey)
{
    const QString key = keysymName(hotKey.key);
    if (key.isEmpty())
        return {};
    QString text;
    if (hasModifier(hotKey, HotKeyModifier::control))
        text += QStringLiteral("<Control>");
    if (hasModifier(hotKey, HotKeyModifier::alt))
        text += QStringLiteral("<Alt>");
    if (hasModifier(hotKey, HotKeyModifier::shift))
        text += QStringLiteral("<Shift>");
    if (hasModifier(hotKey, HotKeyModifier::meta))
        text += QStringLiteral("<Super>");
    return text + key;
}

// Finds or picks the entry's path, fills the entry, then lists it if it is new. An entry counts as
// ours only when its command matches exactly, so a changed command creates another one.
QString GnomeShortcutSettings::addCustomShortcut(const QString &name, const QString &command,
                                                 const HotKey &trigger)
{
    if (!canAddCustomShortcut())
        return QStringLiteral("GNOME's keyboard settings are not available here");
    const QString binding = accelerator(trigger);
    if (binding.isEmpty())
        return QStringLiteral("GNOME cannot name this shortcut's key");

    const Settings mediaKeys(g_settings_new(kMediaKeys));
    const std::unique_ptr<gchar *, StrvFree> paths(
        g_settings_get_strv(mediaKeys.get(), "custom-keybindings"));
    QStringList list;
    for (gchar **p = paths.get(); p && *p; ++p)
        list << QString::fromUtf8(*p);

    // Ours already, from an earlier press: update it rather than add a second one.
    QString path;
    for (const QString &existing : list) {
        const Settings entry = customAt(existing.toUtf8());
        if (stringKey(entry.get(), "command") == command) {
            path = existing;
            break;
        }
    }
    // Noted now, because the loop below fills path and the difference would be lost.
    const bool added = path.isEmpty();
    // Takes the lowest unused number: with custom0/ and custom2/ listed, the new entry becomes
    // custom1/.
    for (int n = 0; path.isEmpty(); ++n) {
        const QString candidate = QLatin1String(kCustomFolder) + QStringLiteral("custom%1/").arg(n);
        if (!list.contains(candidate))
            path = candidate;
    }

    const Settings entry = customAt(path.toUtf8());
    const bool written = g_settings_set_string(entry.get(), "name", name.toUtf8().constData()) &&
        g_settings_set_string(entry.get(), "command", command.toUtf8().constData()) &&
        g_settings_set_string(entry.get(), "binding", binding.toUtf8().constData());
    if (!written)
        return QStringLiteral("GNOME's keyboard settings cannot be written");
    // The path joins the list only after name, command and binding are set. The setting is
    // replaced as a whole, so the user's other entries are written back with it.
    if (added) {
        list << path;
        // Owns the bytes that pointers refers to, so it must stay unchanged until
        // g_settings_set_strv returns.
        std::vector<QByteArray> utf8;
        std::vector<const gchar *> pointers;
        for (const QString &item : list)
            utf8.push_back(item.toUtf8());
        for (const QByteArray &item : utf8)
            pointers.push_back(item.constData());
        // GLib finds the end of the array by this null.
        pointers.push_back(nullptr);
        if (!g_settings_set_strv(mediaKeys.get(), "custom-keybindings", pointers.data()))
            return QStringLiteral("GNOME's keyboard settings cannot be written");
    }
    // Written through to the settings store before the user goes to look.
    g_settings_sync();
    return {};
}

} // namespace pictarra::plugins
