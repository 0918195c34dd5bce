// The device layer's console output, routed into the text console of this layer.
#include "platform/dev/console_sink.h"
#include "platform/xbp/xbpcrt.h"

namespace zev::xbp {

namespace {

// Forwards to whichever grid console() names at the moment of each call, so output follows
// the text window as it is created, made the application window or destroyed.
class CrtConsoleSink final : public dev::ConsoleSink {
public:
    void setPos(int row, int col) override { console().setPos(row, col); }
    void write(std::string_view cp850) override { console().out(cp850); }
    void newLine() override { console().newLine(); }
    int row() const override { return console().row(); }
    int col() const override { return console().col(); }
};

}  // namespace

void installDevConsole() {
    static CrtConsoleSink sink;
    dev::setConsole(&sink);
}

}  // namespace zev::xbp
