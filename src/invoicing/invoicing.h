// Invoicing and order accounts. The invoice editor of one order
// (Rech3Eingabe) with its line grid, article picker, running sums and saving, the batch
// entry of invoice lines (StapelEingabe) with its posting, and the order control screen
// (AuftrKontrolle) with its account text and printout.
#pragma once

namespace zev::invoicing {

// Registers every public routine and class of the subsystem by name.
void registerFunctions();

}  // namespace zev::invoicing
