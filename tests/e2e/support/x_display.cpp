/*
 * Acts as a plain X client that inspects and operates the test desktop through xcb. Queries send a
 * request and block for its reply; a missing reply, as when a window has just vanished, becomes an
 * empty or neutral value, so callers can poll freely. Window lists and states come from properties
 * kept by the window manager, and requests to it go out as messages to the root window. Input is
 * injected through XTest, and the public input methods end in sync(), which flushes the requests
 * and waits until the server has handled them.
 */
#include "tests/e2e/support/x_display.h"

#include "tests/e2e/support/wait.h"

#include <xcb/randr.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstring>
#include <stdexcept>

namespace pictarra::e2e {

namespace {

// The few key names tests type; single letters and digits map onto their ASCII keysyms.
xcb_keysym_t keysymFromName(const std::string &name)
{
    // The values are X keysyms, which keycode() translates into a key of the current layout.
    static const std::map<std::string, xcb_keysym_t> named = {
        { "Control_L", 0xffe3 }, { "Control_R", 0xffe4 }, { "Shift_L", 0xffe1 },
        { "Shift_R", 0xffe2 },   { "Alt_L", 0xffe9 },     { "Super_L", 0xffeb },
        { "Escape", 0xff1b },    { "Return", 0xff0d },    { "Tab", 0xff09 },
        { "space", 0x20 },       { "Print", 0xff61 },     { "Up", 0xff52 },
        { "Down", 0xff54 },      { "Left", 0xff51 },      { "Right", 0xff53 },
        { "Num_Lock", 0xff7f },  { "Caps_Lock", 0xffe5 }, { "F1", 0xffbe },
        { "BackSpace", 0xff08 }, { "slash", 0x2f },       { "period", 0x2e },
        { "minus", 0x2d },
    };
    if (auto it = named.find(name); it != named.end())
        return it->second;
    if (name.size() == 1) {
        const unsigned char c = static_cast<unsigned char>(name[0]);
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            return c;
        // Upper case maps to the same key as lower case, so 'A' and 'a' both give the keysym of
        // 'a'. Shift has to be pressed separately, as typeText does.
        if (c >= 'A' && c <= 'Z')
            return c - 'A' + 'a';
    }
    throw std::invalid_argument("unknown key name: " + name);
}

QString fromLatin1OrUtf8(const std::vector<uint8_t> &bytes)
{
    // Takes the length from the vector, as property data need not end in a null byte.
    return QString::fromUtf8(reinterpret_cast<const char *>(bytes.data()),
                             static_cast<qsizetype>(bytes.size()));
}

} // namespace

XDisplay::XDisplay()
{
    int screenNumber = 0;
    m_conn = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns an object even on failure, and that object has to be released too. It
    // happens here because the destructor does not run when the constructor throws.
    if (xcb_connection_has_error(m_conn)) {
        xcb_disconnect(m_conn);
        m_conn = nullptr;
        throw std::runtime_error("cannot connect to the X server in $DISPLAY");
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_conn));
    // $DISPLAY may name a screen, as in ":0.1"; the iterator has to be advanced to it one by one.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    m_screen = it.data;
    m_root = m_screen->root;
    m_keySymbols = xcb_key_symbols_alloc(m_conn);
}

XDisplay::~XDisplay()
{
    // The key table refers to the connection, so it is freed first.
    if (m_keySymbols)
        xcb_key_symbols_free(m_keySymbols);
    if (m_conn)
        xcb_disconnect(m_conn);
}

QSize XDisplay::screenSize() const
{
    return { m_screen->width_in_pixels, m_screen->height_in_pixels };
}

xcb_atom_t XDisplay::atom(const std::string &name)
{
    // An atom keeps its value while the server runs, so each name costs one round trip and later
    // lookups are free.
    if (auto it = m_atoms.find(name); it != m_atoms.end())
        return it->second;
    // The 0 asks the server to create the atom if it does not exist yet, so a name that no program
    // has used still gets a valid value.
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        m_conn, xcb_intern_atom(m_conn, 0, static_cast<uint16_t>(name.size()), name.data()),
        nullptr));
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    m_atoms.emplace(name, value);
    return value;
}

void XDisplay::sync()
{
    // The focus itself is of no interest. The server handles a client's requests in order, so this
    // reply proves that the earlier ones are done. It says nothing about whether the window
    // manager or another client has reacted.
    XcbReply<xcb_get_input_focus_reply_t>(
        xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
}

std::vector<uint8_t> XDisplay::property(xcb_window_t window, xcb_atom_t prop, xcb_atom_t type,
                                        uint32_t maxLength)
{
    // maxLength counts units of four bytes, not bytes. If the property exists with another type
    // than the one asked for, the server sends no data and the result is empty.
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_conn, xcb_get_property(m_conn, 0, window, prop, type, 0, maxLength), nullptr));
    // Covers both a window that is gone and a property that is not set; callers cannot tell the
    // two apart.
    if (!reply || reply->type == XCB_ATOM_NONE)
        return {};
    const auto *data = static_cast<const uint8_t *>(xcb_get_property_value(reply.get()));
    const int length = xcb_get_property_value_length(reply.get());
    return std::vector<uint8_t>(data, data + length);
}

std::vector<xcb_window_t> XDisplay::clientWindows()
{
    const auto bytes = property(m_root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    // The property is an array of 32-bit ids, so 8 bytes give two windows. It is copied because
    // the byte vector promises no access as another type.
    std::vector<xcb_window_t> windows(bytes.size() / sizeof(xcb_window_t));
    std::memcpy(windows.data(), bytes.data(), windows.size() * sizeof(xcb_window_t));
    return windows;
}

std::vector<xcb_window_t> XDisplay::children(xcb_window_t window)
{
    XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, window), nullptr));
    // A window destroyed since the caller learned its id has no tree, and counts as having no
    // children.
    if (!tree)
        return {};
    const xcb_window_t *first = xcb_query_tree_children(tree.get());
    return std::vector<xcb_window_t>(first, first + xcb_query_tree_children_length(tree.get()));
}

std::vector<xcb_window_t> XDisplay::allWindows()
{
    std::vector<xcb_window_t> result;
    // Walks the tree with an explicit stack, one round trip per window. The root itself is not in
    // the result, and windows that appear or vanish during the walk may be missed or stale.
    std::vector<xcb_window_t> pending = children(m_root);
    while (!pending.empty()) {
        const xcb_window_t window = pending.back();
        pending.pop_back();
        result.push_back(window);
        for (xcb_window_t child : children(window))
            pending.push_back(child);
    }
    return result;
}

QString XDisplay::wmClassInstance(xcb_window_t window)
{
    // WM_CLASS holds two null-terminated strings, instance then class. For "xterm\0XTerm\0"
    // strnlen stops at 5 and yields "xterm"; the size bounds it if the terminator is missing.
    const auto bytes = property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    return QString::fromLatin1(reinterpret_cast<const char *>(bytes.data()),
                               static_cast<qsizetype>(strnlen(
                                   reinterpret_cast<const char *>(bytes.data()), bytes.size())));
}

QString XDisplay::wmClassName(xcb_window_t window)
{
    const auto bytes = property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    const auto *text = reinterpret_cast<const char *>(bytes.data());
    const size_t first = strnlen(text, bytes.size());
    // For "xterm\0XTerm\0" `first` is 5 and the size 12, so the class starts at offset 6. With
    // only "xterm\0" the size is 6, there is no second string, and the result is empty.
    if (first + 1 >= bytes.size())
        return {};
    return QString::fromLatin1(
        text + first + 1,
        static_cast<qsizetype>(strnlen(text + first + 1, bytes.size() - first - 1)));
}

QString XDisplay::title(xcb_window_t window)
{
    const auto utf8 = property(window, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
    // The UTF-8 name set by newer toolkits wins; WM_NAME is the fallback for programs such as
    // plain X clients that set nothing else.
    if (!utf8.empty())
        return fromLatin1OrUtf8(utf8);
    const auto plain = property(window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY);
    return fromLatin1OrUtf8(plain);
}

QString XDisplay::textProperty(xcb_window_t window, const std::string &name)
{
    return fromLatin1OrUtf8(property(window, atom(name), XCB_GET_PROPERTY_TYPE_ANY));
}

bool XDisplay::isViewable(xcb_window_t window)
{
    XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        m_conn, xcb_get_window_attributes(m_conn, window), nullptr));
    // Viewable means that the window and all its ancestors are mapped. A mapped window inside an
    // unmapped frame is therefore not viewable.
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

QRect XDisplay::geometry(xcb_window_t window)
{
    XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(m_conn, xcb_get_geometry(m_conn, window), nullptr));
    if (!geometry)
        return {};
    // The window manager reparents clients into frames: translate to root coordinates.
    XcbReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        m_conn, xcb_translate_coordinates(m_conn, window, m_root, 0, 0), nullptr));
    // The window can vanish between the two requests, so the second reply needs its own check.
    if (!origin)
        return {};
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

xcb_window_t XDisplay::parent(xcb_window_t window)
{
    XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, window), nullptr));
    // The root has no parent, so it gives XCB_WINDOW_NONE, the same as a window that no longer
    // exists.
    return tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
}

xcb_window_t XDisplay::topLevel(xcb_window_t window)
{
    xcb_window_t current = window;
    while (true) {
        const xcb_window_t up = parent(current);
        // Stops at the child of the root, which is the window manager's frame for a reparented
        // client. A window placed directly on the root is its own top level.
        if (up == XCB_WINDOW_NONE || up == m_root)
            return current;
        current = up;
    }
}

QRect XDisplay::frameGeometry(xcb_window_t window)
{
    return geometry(topLevel(window));
}

std::vector<xcb_window_t> XDisplay::findNested(const QString &wmClass, const QString &ancestorClass)
{
    // Accepts either half of WM_CLASS, so callers may pass the instance or the class name.
    auto hasClass = [this](xcb_window_t w, const QString &name) {
        return wmClassInstance(w) == name || wmClassName(w) == name;
    };
    std::vector<xcb_window_t> found;
    for (xcb_window_t window : allWindows()) {
        if (!hasClass(window, wmClass))
            continue;
        // Starts at the parent, so a window does not count as its own ancestor.
        for (xcb_window_t up = parent(window); up != XCB_WINDOW_NONE && up != m_root;
             up = parent(up)) {
            if (hasClass(up, ancestorClass)) {
                found.push_back(window);
                // One matching ancestor is enough; going on could list the same window twice.
                break;
            }
        }
    }
    return found;
}

WindowInfo XDisplay::info(xcb_window_t window)
{
    // Filled by separate requests, so the fields can stem from slightly different moments if the
    // window is changing.
    WindowInfo info;
    info.id = window;
    info.instanceName = wmClassInstance(window);
    info.className = wmClassName(window);
    info.title = title(window);
    info.viewable = isViewable(window);
    info.geometry = geometry(window);
    return info;
}

std::vector<WindowInfo> XDisplay::findClients(const QString &wmClass, const QString &title)
{
    std::vector<WindowInfo> found;
    for (xcb_window_t window : clientWindows()) {
        WindowInfo candidate = info(window);
        // An empty class or title acts as a wildcard; when both are given, both have to match.
        const bool classMatches = wmClass.isEmpty() || candidate.instanceName == wmClass ||
            candidate.className == wmClass;
        if (classMatches && (title.isEmpty() || candidate.title == title))
            found.push_back(std::move(candidate));
    }
    return found;
}

std::vector<WindowInfo> XDisplay::findViewableClients(const QString &wmClass, const QString &title)
{
    std::vector<WindowInfo> found = findClients(wmClass, title);
    // Filters on the `viewable` value that info() read, without asking the server again.
    std::erase_if(found, [](const WindowInfo &w) { return !w.viewable; });
    return found;
}

xcb_window_t XDisplay::activeWindow()
{
    const auto bytes = property(m_root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    // Too few bytes mean that the property is missing, for example before a window manager has set
    // it.
    if (bytes.size() < sizeof(xcb_window_t))
        return XCB_WINDOW_NONE;
    xcb_window_t window;
    std::memcpy(&window, bytes.data(), sizeof window);
    return window;
}

std::vector<xcb_atom_t> XDisplay::netWmState(xcb_window_t window)
{
    const auto bytes = property(window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
    // A window without the property yields an empty list, which hasNetWmState reads as "state not
    // set".
    std::vector<xcb_atom_t> states(bytes.size() / sizeof(xcb_atom_t));
    std::memcpy(states.data(), bytes.data(), states.size() * sizeof(xcb_atom_t));
    return states;
}

bool XDisplay::hasNetWmState(xcb_window_t window, const std::string &state)
{
    const xcb_atom_t wanted = atom(state);
    for (xcb_atom_t s : netWmState(window))
        if (s == wanted)
            return true;
    return false;
}

namespace {
// Sends a window-manager request: the event goes to the root with the substructure masks, which is
// where a window manager listens, while `window` names the window it is about. Format 32 leaves
// room for five values, so `data` must not hold more; unused slots stay zero.
void sendRootMessage(xcb_connection_t *conn, xcb_window_t root, xcb_window_t window,
                     xcb_atom_t type, std::initializer_list<uint32_t> data)
{
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    int i = 0;
    for (uint32_t value : data)
        event.data.data32[i++] = value;
    xcb_send_event(conn, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&event));
}
} // namespace

void XDisplay::requestMove(xcb_window_t window, QPoint position)
{
    // Negative coordinates survive the cast, because the server reads the value back as a signed
    // number.
    const uint32_t values[] = { static_cast<uint32_t>(position.x()),
                                static_cast<uint32_t>(position.y()) };
    // For a managed window the server redirects this to the window manager, which decides on the
    // final position. After sync() the move may still be pending, so callers should poll the
    // geometry.
    xcb_configure_window(m_conn, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    sync();
}

void XDisplay::requestClose(xcb_window_t window)
{
    // Source indication 2: a pager or the user, like the frame's close button.
    sendRootMessage(m_conn, m_root, window, atom("_NET_CLOSE_WINDOW"), { XCB_CURRENT_TIME, 2 });
    sync();
}

void XDisplay::requestActivate(xcb_window_t window)
{
    // The leading 2 is again the source indication for a pager or the user, which window managers
    // tend to obey more readily than a request by an application. The last value says that this
    // client has no active window of its own.
    sendRootMessage(m_conn, m_root, window, atom("_NET_ACTIVE_WINDOW"),
                    { 2, XCB_CURRENT_TIME, XCB_WINDOW_NONE });
    sync();
}

xcb_window_t XDisplay::selectionOwner(const std::string &selection)
{
    XcbReply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
        m_conn, xcb_get_selection_owner(m_conn, atom(selection)), nullptr));
    // XCB_WINDOW_NONE also results when nobody owns the selection.
    return reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
}

std::vector<QRect> XDisplay::monitors()
{
    // The 1 limits the answer to active monitors.
    XcbReply<xcb_randr_get_monitors_reply_t> reply(
        xcb_randr_get_monitors_reply(m_conn, xcb_randr_get_monitors(m_conn, m_root, 1), nullptr));
    std::vector<QRect> result;
    if (!reply)
        return result;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
        result.emplace_back(it.data->x, it.data->y, it.data->width, it.data->height);
    }
    return result;
}

QRect XDisplay::workArea()
{
    const auto bytes = property(m_root, atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL);
    // The property lists x, y, width and height for each desktop, and the first desktop's four
    // values are used. Without them the whole screen counts as work area.
    if (bytes.size() < 4 * sizeof(uint32_t))
        return QRect(QPoint(0, 0), screenSize());
    uint32_t v[4];
    std::memcpy(v, bytes.data(), sizeof v);
    return QRect(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                 static_cast<int>(v[3]));
}

QImage XDisplay::grabStill(const QRect &area, std::chrono::milliseconds quiet)
{
    QImage last = grab(area);
    auto since = std::chrono::steady_clock::now();
    waitUntil([&] {
        QImage again = grab(area);
        // Any change restarts the quiet period. With quiet at 200 ms and a change seen at 150 ms,
        // the earliest return is at about 350 ms.
        if (again != last) {
            last = std::move(again);
            since = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - since >= quiet;
    });
    // If the area keeps changing until waitUntil's default timeout, the latest picture is returned
    // all the same.
    return last;
}

QImage XDisplay::grab(const QRect &area)
{
    XcbReply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
        m_conn,
        xcb_get_image(m_conn, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, static_cast<int16_t>(area.x()),
                      static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                      static_cast<uint16_t>(area.height()), ~0u),
        nullptr));
    // The server refuses an area that reaches beyond the screen, which ends here as a null image.
    if (!reply)
        return {};
    // Depth 24 arrives as 32-bit BGRX rows without padding, which is Format_RGB32 apart from
    // the padding byte.
    const uint8_t *data = xcb_get_image_data(reply.get());
    QImage image(area.size(), QImage::Format_RGB32);
    const int rowBytes = area.width() * 4;
    // Checked before copying, so a reply with fewer bytes than the area needs is not read past its
    // end.
    if (xcb_get_image_data_length(reply.get()) < rowBytes * area.height())
        return {};
    for (int y = 0; y < area.height(); ++y) {
        auto *row = reinterpret_cast<uint32_t *>(image.scanLine(y));
        std::memcpy(row, data + static_cast<size_t>(y) * rowBytes, rowBytes);
        // The server leaves the padding byte undefined. Setting it to 0xff gives the pixels the
        // opaque form that Format_RGB32 expects.
        for (int x = 0; x < area.width(); ++x)
            row[x] |= 0xff000000u;
    }
    return image;
}

uint8_t XDisplay::keycode(const std::string &keysym)
{
    std::unique_ptr<xcb_keycode_t, FreeDeleter> codes(
        xcb_key_symbols_get_keycode(m_keySymbols, keysymFromName(keysym)));
    // The returned list ends with XCB_NO_SYMBOL, so finding that in first place means that no key
    // of the layout produces the keysym. Otherwise the first key is used.
    if (!codes || *codes == XCB_NO_SYMBOL)
        throw std::invalid_argument("no keycode for " + keysym);
    return *codes;
}

void XDisplay::fakeKey(uint8_t type, const std::string &keysym)
{
    // Only queues the event; the callers flush it with sync() after the last one.
    xcb_test_fake_input(m_conn, type, keycode(keysym), XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
}

void XDisplay::keyDown(const std::string &keysym)
{
    // The key stays down for the whole desktop until keyUp is called with the same name.
    fakeKey(XCB_KEY_PRESS, keysym);
    sync();
}

void XDisplay::keyUp(const std::string &keysym)
{
    fakeKey(XCB_KEY_RELEASE, keysym);
    sync();
}

void XDisplay::typeText(const QString &text)
{
    for (const QChar c : text) {
        // Gives 0 for characters outside Latin-1, which the checks below then refuse.
        const char ascii = c.toLatin1();
        // For "A_" the first character becomes Shift plus the key "A", which keysymFromName turns
        // into the keysym of 'a', and the second becomes Shift plus "minus". This presumes a
        // layout with the underscore on the minus key.
        const bool shifted = c.isUpper() || ascii == '_';
        std::string key;
        // A letter such as 'é' gets through here, but keysymFromName throws for it.
        if (c.isLetterOrNumber() && ascii != 0)
            key = std::string(1, ascii);
        else if (ascii == '/')
            key = "slash";
        else if (ascii == '.')
            key = "period";
        else if (ascii == '-' || ascii == '_')
            key = "minus"; // '_' is its shifted form
        else
            throw std::invalid_argument("cannot type " + QString(c).toStdString());
        if (shifted)
            pressKeys({ "Shift_L", key });
        else
            pressKeys({ key });
    }
}

void XDisplay::pressKeys(const std::vector<std::string> &keysyms)
{
    // Pressed in the given order and released in reverse, so the modifiers listed first are held
    // while the last key goes down and up.
    for (const auto &k : keysyms)
        fakeKey(XCB_KEY_PRESS, k);
    for (auto it = keysyms.rbegin(); it != keysyms.rend(); ++it)
        fakeKey(XCB_KEY_RELEASE, *it);
    sync();
}

void XDisplay::movePointer(QPoint position)
{
    // The detail value 0 makes the coordinates absolute, measured from the root's top left corner.
    xcb_test_fake_input(m_conn, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root,
                        static_cast<int16_t>(position.x()), static_cast<int16_t>(position.y()), 0);
    sync();
}

void XDisplay::click(int button)
{
    // XTest ignores coordinates for buttons, so the click lands wherever the pointer is; call
    // movePointer first.
    xcb_test_fake_input(m_conn, XCB_BUTTON_PRESS, static_cast<uint8_t>(button), XCB_CURRENT_TIME,
                        XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(m_conn, XCB_BUTTON_RELEASE, static_cast<uint8_t>(button), XCB_CURRENT_TIME,
                        XCB_WINDOW_NONE, 0, 0, 0);
    sync();
}

void XDisplay::buttonDown(int button)
{
    // Leaves the button held, so that movePointer calls before buttonUp form a drag.
    xcb_test_fake_input(m_conn, XCB_BUTTON_PRESS, static_cast<uint8_t>(button), XCB_CURRENT_TIME,
                        XCB_WINDOW_NONE, 0, 0, 0);
    sync();
}

void XDisplay::buttonUp(int button)
{
    xcb_test_fake_input(m_conn, XCB_BUTTON_RELEASE, static_cast<uint8_t>(button), XCB_CURRENT_TIME,
                        XCB_WINDOW_NONE, 0, 0, 0);
    sync();
}

QPoint XDisplay::pointer()
{
    XcbReply<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(m_conn, xcb_query_pointer(m_conn, m_root), nullptr));
    // A failed query gives (0,0), which looks the same as a pointer in the top left corner.
    return reply ? QPoint(reply->root_x, reply->root_y) : QPoint();
}

bool samePixels(const QImage &a, const QImage &b, QPoint *firstDifference)
{
    // Two null images do not count as equal, so a failed grab cannot pass for a match.
    // firstDifference is left untouched in this case.
    if (a.size() != b.size() || a.isNull())
        return false;
    const QImage ca = a.convertToFormat(QImage::Format_RGB32);
    const QImage cb = b.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < ca.height(); ++y) {
        const auto *ra = reinterpret_cast<const uint32_t *>(ca.constScanLine(y));
        const auto *rb = reinterpret_cast<const uint32_t *>(cb.constScanLine(y));
        for (int x = 0; x < ca.width(); ++x) {
            // The mask ignores the top byte, so only the colours are compared. Rows are scanned
            // from the top and from the left, which makes the reported point the leftmost
            // difference in the topmost differing row.
            if ((ra[x] & 0xffffffu) != (rb[x] & 0xffffffu)) {
                if (firstDifference)
                    *firstDifference = QPoint(x, y);
                return false;
            }
        }
    }
    return true;
}

} // namespace pictarra::e2e
