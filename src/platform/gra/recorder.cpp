#include "platform/gra/recorder.h"

namespace zev::gra {

namespace {
Recorder*& current() {
    static Recorder* r = nullptr;
    return r;
}
}  // namespace

Recorder::~Recorder() { uninstall(); }

void Recorder::install() {
    if (installed_) return;
    previous_ = current();
    current() = this;
    installed_ = true;
}

void Recorder::uninstall() {
    if (!installed_) return;
    if (current() == this) current() = previous_;
    installed_ = false;
}

Recorder* Recorder::active() { return current(); }

std::vector<RecordedItem> Recorder::ofKind(RecordedItem::Kind k) const {
    std::vector<RecordedItem> out;
    for (const auto& i : items)
        if (i.kind == k) out.push_back(i);
    return out;
}

std::vector<std::string> Recorder::texts() const {
    std::vector<std::string> out;
    for (const auto& i : items)
        if (i.kind == RecordedItem::Text) out.push_back(i.text);
    return out;
}

RecordedItem recordOf(const GraItem& item) {
    RecordedItem r;
    std::visit(
        [&](const auto& it) {
            using T = std::decay_t<decltype(it)>;
            if constexpr (std::is_same_v<T, TextItem>) {
                r.kind = RecordedItem::Text;
                r.x1 = it.pos.x;
                r.y1 = it.pos.y;
                r.text = it.text;
                r.font = it.font.compoundName;
                r.color = it.attrs.color;
            } else if constexpr (std::is_same_v<T, LineItem>) {
                r.kind = RecordedItem::Line;
                r.x1 = it.p1.x, r.y1 = it.p1.y, r.x2 = it.p2.x, r.y2 = it.p2.y;
                r.color = it.attrs.color;
            } else if constexpr (std::is_same_v<T, BoxItem>) {
                r.kind = RecordedItem::Box;
                r.x1 = it.p1.x, r.y1 = it.p1.y, r.x2 = it.p2.x, r.y2 = it.p2.y;
                r.color = it.area.color;
                r.fill = it.fill;
            } else if constexpr (std::is_same_v<T, BitmapItem>) {
                r.kind = RecordedItem::Bitmap;
                r.x1 = it.target.x1, r.y1 = it.target.y1, r.x2 = it.target.x2, r.y2 = it.target.y2;
                r.file = it.file;
            } else {
                r.kind = it.on ? RecordedItem::ClipOn : RecordedItem::ClipOff;
                r.x1 = it.box.x1, r.y1 = it.box.y1, r.x2 = it.box.x2, r.y2 = it.box.y2;
            }
        },
        item);
    return r;
}

void record(RecordedItem r) {
    if (Recorder* rec = Recorder::active()) rec->items.push_back(std::move(r));
}

}  // namespace zev::gra
