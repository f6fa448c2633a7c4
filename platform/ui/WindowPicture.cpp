#include "platform/ui/WindowPicture.h"

#include <QBackingStore>
#include <QImage>
#include <QWidget>

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

void ReadyWindowPicture(QWidget& window)
{
    QBackingStore* store = window.isWindow() ? window.backingStore() : nullptr;
    if (store == nullptr || window.size().isEmpty())
        return;
    // The size the first paint gives it, so that the paint keeps this picture.
    if (store->size() != window.size())
        store->resize(window.size());
    const QPaintDevice* device = store->paintDevice();
    if (device == nullptr || device->devType() != QInternal::Image)
        return;
    const auto* picture = static_cast<const QImage*>(device);
    if (picture->isNull())
        return;
#ifdef MADV_POPULATE_WRITE
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto bits = std::uintptr_t(picture->constBits());
    const std::uintptr_t first = bits & ~(page - 1);
    // An older system refuses the advice, and the first paint takes the pages as before.
    madvise(reinterpret_cast<void*>(first), bits + std::uintptr_t(picture->sizeInBytes()) - first,
            MADV_POPULATE_WRITE);
#endif
}
