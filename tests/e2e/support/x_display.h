#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pictarra::e2e {

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
// xcb replies are malloc'ed by the library and released with free().
template<typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

// What a test needs to know about one window, read in one go.
struct WindowInfo
{
    xcb_window_t id = XCB_WINDOW_NONE;
    QString instanceName; // first WM_CLASS string
    QString className; // second WM_CLASS string
    QString title; // _NET_WM_NAME, else WM_NAME
    bool viewable = false;
    QRect geometry; // client area in root coordinates
};

// A client connection to the test desktop's X server ($DISPLAY), used to observe windows and
// pixels from outside the program under test and to send it input through XTest.
class XDisplay
{
public:
    XDisplay();
    ~XDisplay();
    XDisplay(const XDisplay &) = delete;
    XDisplay &operator=(const XDisplay &) = delete;

    xcb_connection_t *connection() const { return m_conn; }
    xcb_window_t root() const { return m_root; }
    QSize screenSize() const;
    xcb_atom_t atom(const std::string &name);
    // Waits until the server has processed everything sent so far.
    void sync();

    // --- windows ---
    // Top-level clients the window manager manages (_NET_CLIENT_LIST), in mapping order.
    std::vector<xcb_window_t> clientWindows();
    // Every window below the root, depth first (also unmanaged and embedded ones).
    std::vector<xcb_window_t> allWindows();
    std::vector<xcb_window_t> children(xcb_window_t window);
    WindowInfo info(xcb_window_t window);
    // Managed clients whose WM_CLASS instance or class equals wmClass (any when empty) and whose
    // title equals title (any when empty).
    std::vector<WindowInfo> findClients(const QString &wmClass, const QString &title = {});
    // Like findClients, but only those that are viewable.
    std::vector<WindowInfo> findViewableClients(const QString &wmClass, const QString &title = {});
    QString wmClassInstance(xcb_window_t window);
    QString wmClassName(xcb_window_t window);
    QString title(xcb_window_t window);
    // A text property of any type (UTF8_STRING, STRING), empty when the window has none.
    QString textProperty(xcb_window_t window, const std::string &name);
    bool isViewable(xcb_window_t window);
    QRect geometry(xcb_window_t window);
    xcb_window_t parent(xcb_window_t window);
    // The window's outermost ancestor below the root: the window manager's frame for a managed
    // client (the window itself when it is not reparented).
    xcb_window_t topLevel(xcb_window_t window);
    // The area the window takes on screen including any decoration the window manager adds.
    QRect frameGeometry(xcb_window_t window);
    // Windows anywhere in the tree with this WM_CLASS (instance or class) that sit inside a
    // window whose WM_CLASS (instance or class) is ancestorClass, e.g. icons embedded in a tray.
    std::vector<xcb_window_t> findNested(const QString &wmClass, const QString &ancestorClass);
    xcb_window_t activeWindow();
    std::vector<xcb_atom_t> netWmState(xcb_window_t window);
    bool hasNetWmState(xcb_window_t window, const std::string &state);
    // Moves a client the way a program would (the window manager carries the request out).
    void requestMove(xcb_window_t window, QPoint position);
    // Asks the window manager to close the window, as its close button does.
    void requestClose(xcb_window_t window);
    // Asks the window manager to activate (raise and focus) the window.
    void requestActivate(xcb_window_t window);
    xcb_window_t selectionOwner(const std::string &selection);

    // --- screens ---
    std::vector<QRect> monitors();
    QRect workArea();
    // Pixels of the root window as the X server composes them, in Format_RGB32.
    QImage grab(const QRect &area);
    // What the area shows once it has stayed the same for `quiet` (a panel fading in, a snack
    // bar sliding up, a tray icon still painting); the last picture when it never settles.
    QImage grabStill(const QRect &area,
                     std::chrono::milliseconds quiet = std::chrono::milliseconds(300));

    // --- input through XTest ---
    // Presses the keys in order and releases them in reverse, e.g. {"Control_L", "Shift_L", "s"}.
    void pressKeys(const std::vector<std::string> &keysyms);
    // Types letters, digits and "/._-" on a US layout, with Shift where a character needs it.
    void typeText(const QString &text);
    void keyDown(const std::string &keysym);
    void keyUp(const std::string &keysym);
    void movePointer(QPoint position);
    void click(int button);
    void buttonDown(int button);
    void buttonUp(int button);
    QPoint pointer();

private:
    uint8_t keycode(const std::string &keysym);
    void fakeKey(uint8_t type, const std::string &keysym);
    std::vector<uint8_t> property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                  uint32_t maxLength = 1 << 16);

    xcb_connection_t *m_conn = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    const xcb_screen_t *m_screen = nullptr;
    xcb_key_symbols_t *m_keySymbols = nullptr;
    std::map<std::string, xcb_atom_t> m_atoms;
};

// True when every pixel of two equally sized images matches (alpha ignored).
bool samePixels(const QImage &a, const QImage &b, QPoint *firstDifference = nullptr);

} // namespace pictarra::e2e
