#include "platform/base/cp850.h"
#include "platform/rdd/memo_file.h"

#include <cstring>
#include <vector>

#include "platform/rdd/dbf_structure.h"
#include "platform/rdd/journal.h"
#include "platform/rdd/lock_offsets.h"
#include "platform/rdd/rdd_error.h"
#include "platform/rdd/station_lock.h"
#include "platform/rdd/station_waits.h"
#include "platform/rt/read_only.h"
#include "platform/rt/error.h"

namespace zev::rdd {

using namespace zev::literals;

namespace {
// The stored form: the text with 0x1A (the end mark, never part of a memo) turned into a blank,
// followed by the two end bytes.
std::string storedForm(const std::string& text) {
    std::string s = text;
    for (char& c : s)
        if (c == '\x1A') c = ' ';
    s += "\x1A\x1A";
    return s;
}
}  // namespace

MemoFile MemoFile::open(const std::string& path, bool shared, bool readOnly) {
    MemoFile m;
    m.file_ = FileHandle::open(path, !readOnly);
    m.shared_ = shared;
    // Marks the memo file as in use (the start-up clean-up and FErase keep held files); the
    // table's own share lock decides who may open it.
    m.file_.tryShareLock(false);
    if (m.file_.size() < 4)
        fail(EG_CORRUPTION, 1012, "Memodatei beschädigt: Dateikopf unvollständig"_cp, path);
    return m;
}

void MemoFile::writeEmpty(FileHandle& f) {
    std::string head(kBlock, '\0');
    putU32(reinterpret_cast<uint8_t*>(head.data()), 1);
    head[16] = 0x03;
    f.writeAll(0, head.data(), head.size());
}

std::string MemoFile::read(uint32_t block) const {
    bool ended = true;
    std::string text = readOnce(block, ended);
    // Shared: a text that runs on to the end of the file as this workstation knows it may go
    // on in blocks another one appended since; the file is learnt afresh and read again.
    if (shared_ && !ended) {
        file_.refreshView();
        text = readOnce(block, ended);
    }
    // What was read may be a save of a workstation that is gone: rolled back, read again.
    if (shared_ && block != 0 && journal::readAgain(file_)) text = readOnce(block, ended);
    return text;
}

std::string MemoFile::readOnce(uint32_t block, bool& ended) const {
    std::string text;
    ended = true;
    if (block == 0) return text;
    uint64_t off = uint64_t(block) * kBlock;
    char buf[kBlock * 8];
    for (;;) {
        size_t got = file_.readSome(off, buf, sizeof buf);
        const void* end = std::memchr(buf, 0x1A, got);
        if (end) {
            text.append(buf, static_cast<const char*>(end) - buf);
            return text;
        }
        text.append(buf, got);
        if (got < sizeof buf) {  // no end mark before end of file
            ended = false;
            return text;
        }
        off += got;
    }
}

uint32_t MemoFile::blocksUsedAt(uint32_t block) const {
    return blocksFor(read(block).size());
}

uint32_t MemoFile::write(const std::string& text, uint32_t oldBlock) {
    requireChangesAllowed("memo", path());
    if (text.empty()) return 0;
    // Shared: the file's end and the old memo's length are learnt afresh, under a lock of
    // this file (a network client may know an older end from its open).
    if (shared_) file_.refreshView();
    // Only a memo inside the file is overwritten in place; a block number beyond its end
    // (damaged record) would grow a huge sparse file.
    const uint64_t endBlock = MemoFile::endBlock(file_.size());
    if (oldBlock != 0 && oldBlock < endBlock && blocksFor(text.size()) <= blocksUsedAt(oldBlock)) {
        std::string s = storedForm(text);
        file_.writeAll(uint64_t(oldBlock) * kBlock, s.data(), s.size());
        return oldBlock;
    }
    return append(text);
}

uint32_t MemoFile::append(const std::string& text) {
    if (shared_) lockWaitingForStation(file_, lockoff::kBase, 1, "Memodatei");
    struct Unlock {
        MemoFile* m;
        ~Unlock() {
            if (m->shared_) m->file_.unlock(lockoff::kBase, 1);
        }
    } unlock{this};
    uint8_t head[4];
    file_.readExact(0, head, 4);
    uint64_t block = getU32(head);
    // A damaged next-free pointer must never make new text overwrite existing memos, nor
    // grow the file far beyond its end; block numbers must fit the 32-bit pointer.
    const uint64_t endBlock = MemoFile::endBlock(file_.size());
    if (block > endBlock + kSlackBlocks)
        fail(EG_CORRUPTION, 1012,
             "Memodatei beschädigt: nächster freier Block "_cp + std::to_string(block) +
                 " liegt hinter dem Dateiende (Block "_cp + std::to_string(endBlock) + ")",
             file_.path(), 0, "memo");
    if (block == 0 || block < endBlock) block = std::max<uint64_t>(endBlock, 1);
    const uint64_t next = block + blocksFor(text.size());
    if (next > 0xFFFFFFFFull)
        fail(EG_LIMIT, 1012, "Memodatei ist voll (Blocknummer zu groß)"_cp, file_.path(), 0, "memo");
    std::string s = storedForm(text);
    file_.writeAll(uint64_t(block) * kBlock, s.data(), s.size());
    putU32(head, static_cast<uint32_t>(next));
    file_.writeAll(0, head, 4);
    return static_cast<uint32_t>(block);
}

}  // namespace zev::rdd
