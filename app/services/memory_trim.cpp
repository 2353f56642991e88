#include "app/services/memory_trim.h"

#include "app/controls/hero/driver_memory.h"

#include <QPixmapCache>
#include <malloc.h>

namespace pictarra::app {

void trimWorkingSet()
{
    QPixmapCache::clear();
    malloc_trim(0);
    dropProgramTextFromWorkingSet();
}

} // namespace pictarra::app
