#pragma once

#include <QPointer>
#include <QWidget>

namespace pictarra::host {

// The program's single top-level window: created hidden, never shown by the host itself, with one
// content widget that fills it. The application shows and hides it through its window manager.
class HostWindow : public QWidget
{
    Q_OBJECT
public:
    HostWindow();
    ~HostWindow() override;

    // Creates the native window (hidden) with the title, origin and size in logical pixels, then
    // asks OnWindowCreated whether it may go on. False when either fails.
    bool Launch(const QString &title, const QPoint &origin, const QSize &size);

    // Tears the content down (OnWindowDestroying first) and, when asked to, ends the event loop.
    void DestroyNative();

    // Makes the widget the window's only content, filling the client area and holding the focus.
    void AdoptContent(QWidget *content);
    QWidget *Content() const { return contentWindow; }
    QRect ClientArea() const { return rect(); }

    void SetQuitWhenClosed(bool quit) { quitWhenClosed = quit; }

protected:
    virtual bool OnWindowCreated() { return true; }
    virtual void OnWindowDestroying() { }

    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    bool quitWhenClosed = false;
    bool launched = false;
    QPointer<QWidget> contentWindow;
};

} // namespace pictarra::host
