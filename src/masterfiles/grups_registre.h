// The menu commands of the salespeople, the groups, the VAT types and the automatic concepts.
#pragma once

namespace masterfiles {

// Registers the main menu's commands that open these lists: "Venedors1", "GrupsClients",
// "GrupsArticles", "GrupsDespeses", "TipusIVA1" and "Concepautom1".
void RegistraGrupsIVA();

} // namespace masterfiles
