// BlattFA: the sheet parameter editor beside the page preview. It splits the sheet's
// parameter rows and sheet rows into ten column lists each and lays out one label and one
// entry field per editable row on three tab pages: "~Parameter" (the main print settings),
// "Da~ten-1" (the texts of the sheet rows) and "Para~meter-2" (the other parameter rows).
// Each field edits one element of a column list in place; leaving a field asks the preview
// control to take the values over and to render again.
//
// Contract with the preview control: editControls holds, in this order, the field of every
// parameter row (LeditC of them), then one element per sheet row: its field, or a
// placeholder value that is no control.
#pragma once

#include <array>
#include <memory>

#include "platform/rt/object.h"
#include "platform/rt/value.h"

namespace zev::preview {

class BlattFA;
using BlattFAPtr = std::shared_ptr<BlattFA>;

// The ten values of a sheet row, in their order.
enum RowCol : int { C_SEITE, C_NA, C_PROMPT, C_TEXT, C_TFONT, C_BEREICH, C_FELD, C_FFONT, C_ZEILE, C_SPALTE };
inline constexpr int kRowCols = 10;
// Entry fields edit texts of this length.
inline constexpr int kFieldLength = 100;

class BlattFA : public Object {
public:
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }
    static BlattFAPtr make() { return std::make_shared<BlattFA>(); }

    // new: the three pages on oParent (owner oOwner) at aPos with size ASize; the row lists
    // are the caller's own list objects.
    void INIT(const Value& oParent, const Value& oOwner, const Value& aPos, const Value& ASize,
              const Value& aPP, const Value& lVisible, const Value& nBz, const Value& aBlattG,
              const Value& aParamG);
    // Labels, entry fields and edit slots; nBz is the row height in pixels.
    void CREATE(const Value& oParent, const Value& oOwner, const Value& aPos, const Value& ASize,
                const Value& aPP, const Value& lVisible, const Value& nBz);
    void destroy(const Value& nA = {});
    void addEditControl(const Value& x);
    void addAppendControl(const Value& o);
    void addKeyControl(const Value& o);

    // Tab activation of one of the pages (also the callback of the pages).
    void activatePage(const Value& oPage);

    // ---- exported members ---------------------------------------------------------------
    Value editControls = Value::array();
    int LeditC = 0;
    Value BEArea = Value::array();
    int BENr = 0;
    Value GruppenBox = Value::array();
    int GBNr = 0;
    Value TextZeile = Value::array();
    int TZNr = 0;
    Value DruckKnopf = Value::array();
    int DKNr = 0;
    Value SingleZeile = Value::array();
    int SZNr = 0;
    Value aBlatt = Value::array();
    Value aBlattZ = Value::array();
    // Column lists of the sheet rows and of the parameter rows (RowCol order).
    std::array<Value, kRowCols> col;
    std::array<Value, kRowCols> colP;
    Value aParam = Value::array();
    Value Vorschau;

    const Value& keyControls() const { return keyControls_; }
    const Value& appendControls() const { return appendControls_; }
    const Value& keyboardBlock() const { return keyboardBlock_; }

    // Column values (1-based rows).
    Value cell(int column, size_t i) const { return col[column].at(i); }
    Value cellP(int column, size_t i) const { return colP[column].at(i); }

private:
    struct Geometry;
    void createParamRow(size_t j, Geometry& g);
    void createSheetRow(size_t i, const Value& oOwner, Geometry& g);
    Value makeField(const Value& page, const Value& owner, const Value& column, size_t element,
                    const Geometry& g);
    void makeLabel(const Value& page, const std::string& prompt, const Geometry& g);
    void placeRow(const Value& page, double r, Geometry& g);
    Value otherRowSlot(size_t i);

    Value appendMode_;
    Value appendControls_ = Value::array();
    Value keyControls_ = Value::array();
    Value keyboardBlock_;
    Value aPPTxt_;
};

// The font of the editor's pages and fields by the scale factor nV.
std::string editorFont(double nV);

}  // namespace zev::preview
