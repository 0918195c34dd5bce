#include "platform/xbp/window_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <QBackingStore>
#include <QEvent>
#include <QImage>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <system_error>
#include <thread>

namespace zev::xbp {

namespace {
constexpr const char* kPrepared = "zevPreparedPixels";

#ifndef MADV_POPULATE_WRITE
constexpr int MADV_POPULATE_WRITE = 23;  // Linux 5.14
#endif

// Has the system back the pages of [p, p + n) for writing without changing their content,
// then reads a byte of each page: on a virtual machine the first access of a page from this
// process can cost as much again as supplying it.
void backPages(const void* p, size_t n) {
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto from = reinterpret_cast<uintptr_t>(p) & ~(page - 1);
    const auto to = reinterpret_cast<uintptr_t>(p) + n;
    ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
    // A byte of each page that lies inside the range: the first page is read at p, not at
    // its start, which may be memory before the image's allocation.
    unsigned sum = 0;
    for (uintptr_t a = reinterpret_cast<uintptr_t>(p); a < to; a = (a & ~(page - 1)) + page)
        sum += *reinterpret_cast<const volatile unsigned char*>(a);
    static std::atomic<unsigned> sink{0};
    sink.fetch_add(sum, std::memory_order_relaxed);
}

// The thread that backs a store's pages, held by the window. The store's memory stays while
// it runs: the window waits for it before anything can paint, resize, hide or free the store
// (its first expose, update, resize, hide or close), and when it is destroyed, which
// destroys its children before its store.
class PageBacker : public QObject {
public:
    PageBacker(QWidget* window, const void* bits, size_t bytes) : QObject(window), window_(window) {
        thread_ = std::thread([bits, bytes] { backPages(bits, bytes); });
        window->installEventFilter(this);
        if (QWindow* h = window->windowHandle()) h->installEventFilter(this);
    }
    ~PageBacker() override { done(); }

    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::Expose:
        case QEvent::UpdateRequest:
        case QEvent::Paint:
        case QEvent::Resize:
        case QEvent::Hide:
        case QEvent::Close:
        case QEvent::PlatformSurface:
            done();
            deleteLater();
            break;
        default: break;
        }
        return false;
    }

private:
    void done() {
        if (!thread_.joinable()) return;
        thread_.join();
        window_->removeEventFilter(this);
        if (QWindow* h = window_->windowHandle()) h->removeEventFilter(this);
    }

    QWidget* window_;
    std::thread thread_;
};
}  // namespace

void prepareWindowMemory(QWidget* window) {
    if (!window || !window->isWindow() || window->size().isEmpty() || !window->testAttribute(Qt::WA_WState_Created))
        return;
    QBackingStore* store = window->backingStore();
    if (!store) return;
    store->resize(window->size());
    QPaintDevice* device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image) return;
    const auto* image = static_cast<const QImage*>(device);
    const void* bits = image->constBits();
    const auto bytes = static_cast<size_t>(image->sizeInBytes());
    // once for each memory a store gets
    const auto key = static_cast<qulonglong>(reinterpret_cast<uintptr_t>(bits));
    if (!bits || bytes == 0 || window->property(kPrepared).toULongLong() == key) return;
    window->setProperty(kPrepared, key);
    try {
        new PageBacker(window, bits, bytes);
    } catch (const std::system_error&) {
        // no thread to be had: the first paint backs the pages as usual
    }
}

}  // namespace zev::xbp
