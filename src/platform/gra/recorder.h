// The recording of drawn output for tests: every item a presentation space draws on any
// device (not what it only retains), with the device, page and page-unit coordinates, and
// the document events of printers. A test installs a Recorder; without one nothing is kept.
#pragma once

#include <string>
#include <vector>

#include "platform/gra/gra_types.h"

namespace zev::gra {

struct RecordedItem {
    enum Kind { Text, Line, Box, Bitmap, ClipOn, ClipOff, StartDoc, NewPage, EndDoc };
    Kind kind = Text;
    std::string device;      // device kind ("printer", "pdf", "window", "image", "recording")
    std::string deviceName;  // printer name, file or kind
    int page = 0;            // page of the document (1 = first), 0 without pages
    int segment = 0;         // segment being replayed, 0 when drawn directly
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // text: position; line: ends; box, bitmap, clip: corners
    std::string text;        // cp850 text; for StartDoc the document name
    std::string font;        // compound name of a text's font
    int color = 0;           // text, line colour; box area colour
    int fill = 0;            // box fill mode
    std::string file;        // bitmap file
};

class Recorder {
public:
    Recorder() = default;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    ~Recorder();

    // Makes this recorder the active one (the previous is restored on uninstall/destruction).
    void install();
    void uninstall();
    static Recorder* active();

    std::vector<RecordedItem> items;

    // Items of one kind (all devices), in drawing order.
    std::vector<RecordedItem> ofKind(RecordedItem::Kind k) const;
    // The texts in drawing order.
    std::vector<std::string> texts() const;
    void clear() { items.clear(); }

private:
    Recorder* previous_ = nullptr;
    bool installed_ = false;
};

// Builds the record of an item (device fields left empty).
RecordedItem recordOf(const GraItem& item);

// Appends to the active recorder, if any.
void record(RecordedItem r);

}  // namespace zev::gra
