#include "app/services/memory_trim.h"

#include "app/controls/hero/driver_memory.h"

#include <QApplication>
#include <QBackingStore>
#include <QPixmapCache>
#include <QWidget>
#include <QWindow>
#include <malloc.h>

namespace pictarra::app {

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
    releaseHiddenWindowBuffers();
    QPixmapCache::clear();
    malloc_trim(0);
    dropProgramTextFromWorkingSet();
}

} // namespace pictarra::app
