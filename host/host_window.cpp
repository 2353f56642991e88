#include "host/host_window.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <QWindow>

namespace pictarra::host {

HostWindow::HostWindow()
    : QWidget(nullptr, Qt::Window)
{
    setFocusPolicy(Qt::StrongFocus);
}

// A derived window tears down its own parts in its destructor (virtual calls no longer reach
// it here), so this only catches what is left.
HostWindow::~HostWindow()
{
    if (launched) {
        DestroyNative();
    }
}

bool HostWindow::Launch(const QString &title, const QPoint &origin, const QSize &size)
{
    if (launched) {
        DestroyNative();
    }
    setWindowTitle(title);
    setGeometry(QRect(origin, size));
    // Creates the native window without mapping it: the host never shows the window.
    create();
    if (!windowHandle() || winId() == 0) {
        return false;
    }
    launched = true;
    return OnWindowCreated();
}

void HostWindow::DestroyNative()
{
    if (!launched) {
        return;
    }
    launched = false;
    OnWindowDestroying();
    delete contentWindow.data();
    if (quitWhenClosed) {
        QCoreApplication::quit();
    }
}

void HostWindow::AdoptContent(QWidget *content)
{
    if (contentWindow && contentWindow != content) {
        delete contentWindow.data();
    }
    contentWindow = content;
    if (!content) {
        return;
    }
    content->setParent(this);
    content->setGeometry(ClientArea());
    content->show();
    content->setFocus();
}

void HostWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (contentWindow) {
        contentWindow->setGeometry(ClientArea());
    }
}

void HostWindow::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    if (contentWindow) {
        contentWindow->setFocus();
    }
}

} // namespace pictarra::host
