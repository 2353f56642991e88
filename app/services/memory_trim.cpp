#include "app/services/memory_trim.h"

#include "app/controls/hero/driver_memory.h"

#include <QApplication>
#include <QBackingStore>
#include <QPixmapCache>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <malloc.h>

namespace pictarra::app {

namespace {

// Captures in quick succession keep the cover's buffer (giving it back costs the next cover
// 100-600 ms before it shows, more at 4K); a program resting in the tray gives it back.
constexpr int kBufferReleaseDelayMs = 20000;

void scheduleHiddenWindowBufferRelease()
{
    // Owned by the application object, so it goes with it.
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(qApp);
        timer->setSingleShot(true);
        timer->setInterval(kBufferReleaseDelayMs);
        QObject::connect(timer, &QTimer::timeout, [] {
            releaseHiddenWindowBuffers();
            malloc_trim(0);
        });
    }
    timer->start();
}

} // namespace

void releaseHiddenWindowBuffers()
{
    // The smallest buffer there is: an empty size is not one the platform's stores all take.
    const QSize least(1, 1);
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        QBackingStore *store = widget->backingStore();
        if (widget->isVisible() || !store || !widget->windowHandle() ||
            !widget->windowHandle()->handle() || store->size() == least)
            continue;
        store->resize(least);
    }
}

void trimWorkingSet()
{
    scheduleHiddenWindowBufferRelease();
    QPixmapCache::clear();
    malloc_trim(0);
    dropProgramTextFromWorkingSet();
}

} // namespace pictarra::app
