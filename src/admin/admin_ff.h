// The mask classes of the administration screens: FilesFF (the definition-table editor and
// the definition file pick) and FormFF (the form directory, which also keeps its font list
// box in LBox). Both are the register screens' common mask class without images (Fancy "0").
#pragma once

#include <memory>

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

}  // namespace zev::admin
