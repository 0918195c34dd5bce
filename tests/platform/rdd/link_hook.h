// Every link(2) and linkat(2) of the test program, the engine's included, and every
// renameat2(2) that asks to replace nothing pass a model of the file system first: for the
// tests of a directory on a file system without hard links.
#pragma once

#include <functional>
#include <string>

namespace zev::rdd::test {

enum class LinkModel {
    real,               // as the file system answers
    noLinks,            // no hard links (link: EPERM), as FAT, exFAT and many FUSE shares answer
    noLinksNorNoReplace,  // neither hard links nor a rename that replaces nothing
                          // (renameat2 with RENAME_NOREPLACE: EINVAL), as a FUSE share without
                          // the newer rename answers
};

// The model for this process and the children it forks from now on.
void setLinkModel(LinkModel model);

// A named point of the tests that step processes: `hook` runs once, right before a new file
// is given the bare name `name` without replacing (a link, or a rename that replaces
// nothing) from now on; an empty name takes it away.
void beforeNaming(const std::string& name, std::function<void()> hook);

// Sets a model for as long as it lives.
class WithLinkModel {
public:
    explicit WithLinkModel(LinkModel model) { setLinkModel(model); }
    ~WithLinkModel() { setLinkModel(LinkModel::real); }
    WithLinkModel(const WithLinkModel&) = delete;
    WithLinkModel& operator=(const WithLinkModel&) = delete;
};

}  // namespace zev::rdd::test
