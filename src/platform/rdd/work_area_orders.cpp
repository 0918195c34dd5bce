// Work area index orders: the index list, the controlling order, building index files.
#include "platform/rdd/file_names.h"
#include "platform/rdd/ntx_builder.h"
#include "platform/rdd/rdd_error.h"
#include "platform/rdd/work_area.h"
#include "platform/rt/error.h"
#include "platform/rt/read_only.h"

namespace zev::rdd {

std::unique_ptr<OrderIndex> WorkArea::openOrder(const std::string& path) {
    auto o = OrderIndex::open(path, table_->shared(), table_->readOnly(), table_->structure(), evaluator());
    o->file().handle().belongsTo(table_->handle());
    return o;
}

void WorkArea::orderListAdd(const std::string& file) {
    requireTable("OrdListAdd");
    requireChangesAllowed("OrdListAdd", file);
    goCold();
    auto path = findFile(file, ".ntx");
    if (!path) fail(EG_OPEN, 1003, "Indexdatei nicht gefunden", withDefaultExtension(file, ".ntx"), 2, "OrdListAdd");
    orders_.push_back(openOrder(*path));
    if (order_ == 0 && orders_.size() == 1) {
        order_ = 1;
        goTop();
    }
}

void WorkArea::orderListClear() {
    if (!table_) return;
    requireChangesAllowed("OrdListClear");
    goCold();
    orders_.clear();
    order_ = 0;
}

int WorkArea::setOrder(int n) {
    int previous = order_;
    if (n != order_) requireChangesAllowed("OrdSetFocus");
    if (table_ && n >= 0 && n <= orderCount()) {
        goCold();
        order_ = n;
    }
    return previous;
}

std::string WorkArea::orderKey(int n) const {
    if (n == 0) n = order_;
    return n >= 1 && n <= orderCount() ? orders_[n - 1]->expression() : std::string();
}

std::string WorkArea::orderFile(int n) const {
    if (n == 0) n = order_;
    return n >= 1 && n <= orderCount() ? orders_[n - 1]->path() : std::string();
}

void WorkArea::buildIndex(const std::string& path, const OrderIndex::KeySpec& spec,
                          const std::string& keyText, bool unique) {
    NtxBuilder builder(spec.size);
    uint32_t count = lastRec();
    builder.reserve(count);
    // Every record in turn becomes the current one while its key is evaluated.
    const uint32_t len = table_->structure().recordLen();
    auto eval = evaluator();
    table_->scan(1, count, [&](uint32_t recno, const char* rec) {
        if (!spec.formula) {
            record_.assign(rec, len);
            recno_ = recno;
        }
        builder.add(spec.keyOf(rec, eval), recno);
    });
    builder.write(path, NtxHeader::make(spec.size, spec.dec, keyText, unique));
}

void WorkArea::createIndex(const std::string& file, const std::string& keyText, bool unique) {
    requireTable("DbCreateIndex");
    goCold();
    std::string path = targetFile(file, ".ntx");
    OrderIndex::KeySpec spec = OrderIndex::probe(keyText, path, evaluator());
    spec.fitFormula(keyText, table_->structure());
    int slot = -1;
    for (size_t i = 0; i < orders_.size(); ++i)
        if (orders_[i]->path() == path) slot = static_cast<int>(i);
    if (slot >= 0) orders_.erase(orders_.begin() + slot);  // closed before its file is replaced
    try {
        buildIndex(path, spec, keyText, unique);
    } catch (const RtError& e) {
        if (e.info().fileName.empty())
            fail(e.info().genCode, e.info().subCode, e.info().description, path, 0, keyText);
        throw;
    }
    auto order = openOrder(path);
    if (slot >= 0) {
        orders_.insert(orders_.begin() + slot, std::move(order));
        order_ = slot + 1;
    } else {
        orders_.push_back(std::move(order));
        order_ = orderCount();
    }
    goTop();
}

void WorkArea::rebuildOrders() {
    for (auto& o : orders_) {
        std::string path = o->path();
        OrderIndex::KeySpec spec = o->spec();
        std::string text = o->expression();
        bool unique = o->file().header().unique;
        o.reset();
        buildIndex(path, spec, text, unique);
        o = openOrder(path);
    }
}

void WorkArea::reindex() {
    requireTable("DbReindex");
    if (table_->shared()) fail(EG_SHARED, 1023, "Exklusiver Zugriff erforderlich", table_->path(), 0, "DbReindex");
    moveStart();
    rebuildOrders();
    topOrBottom(true);
    moveDone();
}

}  // namespace zev::rdd
