// The DBT memo file of level-III tables (its layout: memo_layout.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/rdd/file_handle.h"
#include "platform/rdd/memo_layout.h"

namespace zev::rdd {

class MemoFile {
public:
    static constexpr uint32_t kBlock = memolayout::kBlock;
    static constexpr uint64_t kSlackBlocks = memolayout::kSlackBlocks;
    static uint64_t endBlock(uint64_t size) { return memolayout::endBlock(size); }

    // Opens an existing memo file (shared: allocation under the memo lock).
    static MemoFile open(const std::string& path, bool shared, bool readOnly);
    // Writes an empty memo file (next free block 1) into an open handle.
    static void writeEmpty(FileHandle& f);

    const std::string& path() const { return file_.path(); }
    FileHandle& handle() { return file_; }

    // The text of the memo starting at `block` ("" for block 0).
    std::string read(uint32_t block) const;
    // Stores a text and returns its block (0 for an empty text). When `oldBlock` holds a
    // memo with room for the text, the text is written there; otherwise it is appended.
    uint32_t write(const std::string& text, uint32_t oldBlock);

    // Number of blocks a text occupies.
    static uint32_t blocksFor(size_t textLen) { return static_cast<uint32_t>((textLen + 2 + kBlock - 1) / kBlock); }

private:
    // `ended`: false when the text ran on to the end of the file without its end mark.
    std::string readOnce(uint32_t block, bool& ended) const;
    uint32_t append(const std::string& text);
    uint32_t blocksUsedAt(uint32_t block) const;

    FileHandle file_;
    bool shared_ = false;
};

}  // namespace zev::rdd
