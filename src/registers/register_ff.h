// RegisterFF: the mask class shape shared by every register screen (ArtikelFF, TerminFF,
// SerieFF, and the members of other subsystems such as AdressFF). A DialogFF that remembers
// its data work area (VArea), takes its image prefix (Fancy) from a settings variable, starts
// its list of areas with its parent, registers with its work area and, after a completed
// record move outside a browse, refreshes its browses without moving the record pointer.
//
// Each member is one registered class name: registerMaskClass("ArtikelFF", "cLeistBM") makes
// ArtikelFF():new(...) work in expressions; RegisterFF::build("ArtikelFF", args) in C++.
#pragma once

#include <memory>
#include <string>

#include "masks/dialogff.h"

namespace zev::registers {

class RegisterFF : public masks::DialogFF {
public:
    // The class name decides the descriptor and the settings variable Fancy comes from.
    explicit RegisterFF(std::string className);
    const ClassDesc& classDesc() const override;

    // new, then CREATE, as every screen builds its forms.
    static std::shared_ptr<RegisterFF> build(const std::string& className, const masks::MaskArgs& a);

    void INIT(const masks::MaskArgs& a) override;
    void CREATE(const masks::MaskArgs& a) override;
    void notify(int nEvent, const Value& mp1, const Value& mp2);

    int VArea = 0;

private:
    std::string className_;
};

using RegisterFFPtr = std::shared_ptr<RegisterFF>;

// Registers a member's mask class under its name with the settings variable of its Fancy.
void registerMaskClass(const std::string& className, const std::string& fancyVariable);

// Builds a form of a mask class known only by its registered name (new, then CREATE), as
// expressions do; nullptr when no such class is registered.
masks::DialogFFPtr buildByName(const std::string& className, const masks::MaskArgs& a);

// Refreshes every browse of a form with the notifications of work area nArea suspended and
// its record pointer kept (the refresh of a completed move).
void refreshBrowses(const masks::DialogFF& form, int nArea);

}  // namespace zev::registers
