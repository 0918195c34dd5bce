// The mask classes of the administration screens: FilesFF (the definition-table editor and
// the definition file pick) and FormFF (the form directory, which also keeps its font list
// box in LBox). Both are the register screens' common mask class without images (Fancy "0").
#pragma once

#include <memory>

#include "platform/rdd/work_area.h"
#include "registers/register_ff.h"

namespace zev::admin {

class FilesFF : public registers::RegisterFF {
public:
    FilesFF() : RegisterFF("FilesFF") {}
    explicit FilesFF(std::string className) : RegisterFF(std::move(className)) {}
    const ClassDesc& classDesc() const override;
    static const ClassDesc& desc();
    void INIT(const masks::MaskArgs& a) override;

    static std::shared_ptr<FilesFF> build(const masks::MaskArgs& a);
};

class FormFF : public FilesFF {
public:
    FormFF() : FilesFF("FormFF") {}
    const ClassDesc& classDesc() const override;
    static const ClassDesc& desc();

    static std::shared_ptr<FormFF> build(const masks::MaskArgs& a);

    Value LBox;
};

// Registers FilesFF and FormFF as classes of the function registry.
void registerMaskClasses();

// New on the administration screens: a blank record appended to `a` (kept in view under an
// order) and the focus on the window's control named `control`, when it has one.
void appendRowAndFocus(rdd::WorkArea& a, const Value& oDlg1, int control);

}  // namespace zev::admin
