// XbpFont: a font by compound name ("12.COURIER NEW", "10.ARIAL FETT"), made on a
// presentation space or alone; `create`/`configure` take a compound name. Texts are measured
// in the page units of the space the font belongs to (see text_metrics.h).
#pragma once

#include <memory>
#include <string>

#include "platform/gra/gra_types.h"
#include "platform/rt/object.h"

namespace zev::gra {

class XbpPresSpace;

class XbpFont : public Object {
public:
    explicit XbpFont(std::shared_ptr<XbpPresSpace> ps = nullptr) : ps_(std::move(ps)) {}

    // Takes the compound name; an empty name keeps the current one (default "10.Arial").
    XbpFont& create(const std::string& compoundName = {});
    XbpFont& configure(const std::string& compoundName = {}) { return create(compoundName); }

    const FontRef& ref() const { return ref_; }
    const xbp::FontSpec& spec() const { return ref_.spec; }
    const std::string& compoundName() const { return ref_.compoundName; }
    double nominalPointSize() const;
    // The installed family that draws it ("Liberation Mono" for Courier New).
    std::string familyName() const;
    // The space the font was made for (weakly held: the space holds its font; nullptr once
    // the space is gone).
    std::shared_ptr<XbpPresSpace> presSpace() const { return ps_.lock(); }

    const ClassDesc& classDesc() const override;
    static const ClassDesc& fontDesc();

private:
    std::weak_ptr<XbpPresSpace> ps_;
    FontRef ref_ = defaultFont();

public:
    static FontRef defaultFont();
    static FontRef fromName(const std::string& compoundName);
};

using XbpFontPtr = std::shared_ptr<XbpFont>;

}  // namespace zev::gra
