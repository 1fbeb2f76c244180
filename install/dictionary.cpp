/*
 * Holds the data dictionary: for each table its file, directory, kind, sharing, names in Catalan
 * and Spanish, fields with their references, and index tags. Small builders make the fields,
 * relations and tags, one function per table or family of tables puts them together, and build()
 * lists the results in a fixed order. Tables() runs build() once and keeps the list for the life
 * of the program; FindTable and GetTable search it by file name, and the TableDef methods answer
 * from a single entry. KeyFieldNames and NumberingRows stand beside it, the first reading key
 * expressions and the second giving the starting rows of the numbering table.
 */
#include "install/dictionary.h"

#include "dbf/mdx.h"

#include <algorithm>
#include <cctype>

namespace install {

namespace {

// Widths the tables fix where the program's rules give only digit counts or edit lengths. This is
// the one place they are chosen.
constexpr int kNumero = 7;    // client, supplier, document and template numbers: 7 digits; the
                              // temporary number -IdUsuari of a document being added fits as well
constexpr int kGrup = 5;      // client, article and expense groups, salespeople: 5 digits
constexpr int kTipusIva = 2;  // VAT types: 2 digits
constexpr int kConcepte = 3;  // automatic concepts: 3 digits
constexpr int kLinia = 5;     // line numbers 10, 20 ... 9990; a 1000th line (10000) is still stored
                              // and falls outside a document's range 0..9999 instead of failing
constexpr int kTarifa = 1;    // sale tariff 0 to 9
// One character covers the whole range, so a tenth level below 9 would need a wider field.
constexpr int kNivell = 1;    // user level 0 to 9
// Five characters hold the largest 16-bit value, 32767; a negative number has room for four digits
// beside its sign.
constexpr int kIdIntern = 5;  // a user's internal number, a 16-bit integer
constexpr int kDecimals = 1;  // a company's decimals, 0 to 2
constexpr int kCopies = 2;    // copies of a printed document
constexpr int kTrimestre = 1; // quarter 1 to 4
constexpr int kAny = 4;       // a four-digit year
constexpr int kMes = 2;       // a month
// Ten digits go beyond 2147483647, so code that reads a counter needs a type wider than 32 bits.
constexpr int kUltim = 10;    // last number of a counter: at most 9999999999
// Money, quantities and rates. Amounts keep three decimals, more than any company's 0 to 2.
constexpr int kImport = 15, kImportDec = 3;     // amounts, bases, totals (as the listings' numeric(15,3))
// A dBase width counts the point and the sign: 13 with 3 decimals leaves nine digits before the
// point, or eight and a minus sign.
constexpr int kPreu = 13, kPreuDec = 3;         // unit prices (as the label table's numeric(13,3))
constexpr int kQuant = 13, kQuantDec = 3;       // quantities and stock: the quantity edit holds 13 characters
constexpr int kEstocMin = 14, kEstocMinDec = 3; // minimum stock: up to 9999999999 with decimals
constexpr int kPes = 10, kPesDec = 3;           // an article's weight
// Six characters with two decimals reach 999.99, and -99.99 below zero.
constexpr int kPct = 6, kPctDec = 2;            // VAT, surcharge and document rates: edits of 6
constexpr int kPctCli = 7, kPctCliDec = 2;      // a client's discounts: edits of 7 characters
// The upper limit, 100.000, takes exactly these seven characters.
constexpr int kCompo = 7, kCompoDec = 3;        // a component's share, 0 < x <= 100
// Texts.
constexpr int kPassword = 128;   // CPASS holds libsodium's crypto_pwhash_str text (STRBYTES 128)
constexpr int kNomTaula = 40;    // UNOM, UNOMESP of the table catalogue
// The longest key here is that of CLIFRA, STR(NCODICL,7)+STR(NNUMFRA,7)+DTOS(DATFRA), with 42
// characters. A longer one has to fit in 80 to be stored in the index catalogue.
constexpr int kClau = 80;        // CLAU, a tag's key expression
// The name of a control and the name of the band it refers to share this width, so a band's name
// fits in both columns.
constexpr int kNomControl = 20;  // layout rows: control and band names ("LUSR" + a number)
// CSHAPE, the type of a line, takes this width too, so a change here reaches both columns.
constexpr int kClasse = 10;      // layout rows: class names of at most 9
constexpr int kDescControl = 60; // layout rows: band and data-field descriptions
// 254 is the most a dBase character field can hold, so a longer text would need a memo.
constexpr int kCaption = 254;    // layout rows: a literal text or a picture's path
constexpr int kFont = 32;        // layout rows: a font name
// Five characters hold -9999 to 99999, as the minus sign takes one of them.
constexpr int kGeometria = 5;    // layout rows: pixels, negative after a scrolled save
constexpr int kMidaFont = 3;     // layout rows: font size in points; pen width in pixels
constexpr int kTipMov = 10;      // kind of an article movement: "Albaranes" is 9 characters

// Builders. Type letters as the tables are described: I is an N field handled as a 16-bit integer.
FieldSpec field(std::string name, char letter, int width, int decimals, std::string ca, std::string es,
                Relation rel) {
    FieldSpec f;
    f.def.name = std::move(name);
    f.letter = letter;
    // dBase fixes the width of dates, logicals and memos, so those cases replace whatever width
    // the caller gave. A letter without a case leaves the type at its default, so a new letter
    // needs a case here.
    switch (letter) {
    case 'C':
        f.def.type = dbf::FieldType::Character;
        break;
    case 'N':
    case 'I':
        f.def.type = dbf::FieldType::Numeric;
        break;
    case 'F':
        f.def.type = dbf::FieldType::Float;
        break;
    case 'D':
        f.def.type = dbf::FieldType::Date;
        width = 8;
        break;
    case 'L':
        f.def.type = dbf::FieldType::Logical;
        width = 1;
        break;
    case 'M':
        f.def.type = dbf::FieldType::Memo;
        width = 10;
        break;
    }
    // Set after the switch, since some of its cases change width.
    f.def.width = width;
    f.def.decimals = decimals;
    f.descCa = std::move(ca);
    f.descEs = std::move(es);
    f.relation = std::move(rel);
    return f;
}

// The relation may be left out: an empty one means that the field refers to no other table.
FieldSpec C(std::string n, int w, std::string ca, std::string es, Relation r = {}) {
    return field(std::move(n), 'C', w, 0, std::move(ca), std::move(es), std::move(r));
}
FieldSpec N(std::string n, int w, int d, std::string ca, std::string es, Relation r = {}) {
    return field(std::move(n), 'N', w, d, std::move(ca), std::move(es), std::move(r));
}
// Same arguments as N but another dBase type. A field may be F in one table and N in the one it
// refers to, as CODIG is in ARTIC and GRART; width and decimals then have to agree.
FieldSpec F(std::string n, int w, int d, std::string ca, std::string es, Relation r = {}) {
    return field(std::move(n), 'F', w, d, std::move(ca), std::move(es), std::move(r));
}
// Takes no decimals, because the value is handled as an integer.
FieldSpec I(std::string n, int w, std::string ca, std::string es, Relation r = {}) {
    return field(std::move(n), 'I', w, 0, std::move(ca), std::move(es), std::move(r));
}
// Dates, logicals and memos take no relation, so a reference has to be a character or numeric
// field.
FieldSpec D(std::string n, std::string ca, std::string es) {
    return field(std::move(n), 'D', 8, 0, std::move(ca), std::move(es), {});
}
FieldSpec L(std::string n, std::string ca, std::string es) {
    return field(std::move(n), 'L', 1, 0, std::move(ca), std::move(es), {});
}
FieldSpec M(std::string n, std::string ca, std::string es) {
    return field(std::move(n), 'M', 10, 0, std::move(ca), std::move(es), {});
}

// A reference checked on delete (kind 1) or only recorded (kind 0). A checked reference needs a tag
// of the child on the field alone and a child that exists wherever the parent does.
Relation checked(std::string parent, std::string tag, std::string parentField = {}) {
    // The tag belongs to the table that holds the reference, not to the parent. The parent's field
    // is named only where it differs: NCTEEOS in COMPRES refers to CODIG in GREOS and says so,
    // while NCODICL in FRES has the same name in CLIENTS and leaves it out.
    return {std::move(parent), std::move(tag), std::move(parentField), 1};
}
// Tag and parent field are both optional, as nothing is looked up on a delete. A field without a
// tag of its own, such as CODIG in ALBA, can still say which table it refers to.
Relation recorded(std::string parent, std::string tag = {}, std::string parentField = {}) {
    return {std::move(parent), std::move(tag), std::move(parentField), 0};
}

// Other members of IndexDef keep their defaults. Tags are ascending unless the caller asks
// otherwise.
dbf::IndexDef tag(std::string name, std::string key, bool descending = false) {
    dbf::IndexDef t;
    t.name = std::move(name);
    t.expression = std::move(key);
    t.descending = descending;
    return t;
}

// Gives the text STR(NNUMFRA,7) for NNUMFRA and 7. STR pads on the left with blanks, so numbers
// sort properly as text: "      9" comes before "     10". The width has to be that of the field,
// or the parts of a joined key would not line up.
std::string str(const char* fieldName, int width) {
    return std::string("STR(") + fieldName + "," + std::to_string(width) + ")";
}

// The second list comes by value and its elements are moved out, so a braced list can be passed
// straight in. Order is kept, and that order becomes the field order of the table.
void append(std::vector<FieldSpec>& to, std::vector<FieldSpec> more) {
    for (auto& f : more)
        to.push_back(std::move(f));
}

// Works on its own copy, so the list it was made from keeps its relations.
std::vector<FieldSpec> withoutRelations(std::vector<FieldSpec> fields) {
    for (auto& f : fields)
        f.relation = {};
    return fields;
}

// ---- General directory ------------------------------------------------------------------------

TableDef empre() {
    // The initialiser follows the order of TableDef's members: file, location, kind, sharing,
    // Catalan name, Spanish name, fields, tags. The last two stay empty here and are filled below.
    TableDef t{"EMPRE.DBF", Location::General, Kind::Data, Sharing::Own, "Empreses", "Empresas", {}, {}};
    // CARXCLI and CARXART refer to CODIE of another row in this same table: the company whose
    // client or article files are used. They have no tag and are not checked on delete.
    t.fields = {
        C("CODIE", 3, "Codi de l'empresa", "Código de la empresa"),
        C("EMPRE", 50, "Nom de l'empresa", "Nombre de la empresa"),
        C("CNOMFIS", 50, "Nom fiscal", "Nombre fiscal"),
        C("ADRECA", 40, "Adreça", "Dirección"),
        C("CPOSTAL", 5, "Codi postal", "Código postal"),
        C("POBLA", 40, "Població", "Población"),
        C("PROVIN", 40, "Província", "Provincia"),
        C("CARXCLI", 3, "Empresa de l'arxiu de clients", "Empresa del archivo de clientes",
          recorded("EMPRE.DBF", {}, "CODIE")),
        C("CARXART", 3, "Empresa de l'arxiu d'articles", "Empresa del archivo de artículos",
          recorded("EMPRE.DBF", {}, "CODIE")),
        C("CPERIODE", 10, "Període", "Período"),
        C("CUSER", 10, "Usuari de l'última modificació", "Usuario de la última modificación"),
        D("DCANVI", "Data de l'última modificació", "Fecha de la última modificación"),
        C("HCANVI", 8, "Hora de l'última modificació", "Hora de la última modificación"),
        C("CNIF", 9, "NIF de l'empresa", "NIF de la empresa"),
        C("CTIP", 1, "Tipus d'empresa (X oculta)", "Tipo de empresa (X oculta)"),
        L("LREQ", "Aplica el recàrrec d'equivalència", "Aplica el recargo de equivalencia"),
        L("LCTLSTOC", "Control d'estoc", "Control de estoc"),
        I("NNUMDEC", kDecimals, "Decimals dels imports", "Decimales de los importes"),
        L("LCOMPOART", "Articles compostos", "Artículos compuestos"),
        L("LTANCADA", "Tancada", "Cerrada"),
        L("LIMPFAL", "Imprimir factures en altes", "Imprimir facturas en altas"),
        L("LIMPFMOD", "Imprimir factures en modificacions", "Imprimir facturas en modificaciones"),
        I("NUMCOPF", kCopies, "Còpies de factura", "Copias de factura"),
        C("CFMTFRES", 12, "Format de factures", "Formato de facturas"),
        C("CFMTREB", 12, "Format de rebuts", "Formato de recibos"),
        L("LAVISSTOC", "Avisar de l'estoc mínim", "Avisar del estoc mínimo"),
        C("CFMTALBA", 12, "Format d'albarans", "Formato de albaranes"),
        L("LIMPAAL", "Imprimir albarans en altes", "Imprimir albaranes en altas"),
        L("LIMPAMOD", "Imprimir albarans en modificacions", "Imprimir albaranes en modificaciones"),
        I("NUMCOPA", kCopies, "Còpies d'albarà", "Copias de albarán"),
    };
    // CTIP comes first in the second key, so companies marked X form a block of their own after
    // those with a blank, and each block is in name order.
    t.tags = {tag("CODIE", "CODIE"), tag("EMPRE", "CTIP+EMPRE")};
    return t;
}

TableDef usuaris() {
    TableDef t{std::string(kTaulaUsuaris),
               Location::General,
               Kind::Data,
               Sharing::Own,
               "Usuaris",
               "Usuarios",
               {},
               {}};
    // CUSER is the user's own name here, so the user who last changed the row goes in CUSERMOD. In
    // EMPRE that second meaning belongs to CUSER itself.
    t.fields = {
        C("CUSER", 10, "Nom d'usuari", "Nombre de usuario"),
        C("CNOMUS", 45, "Nom complet", "Nombre completo"),
        C("CPASS", kPassword, "Contrasenya (resum)", "Contraseña (resumen)"),
        I("NNIVELL", kNivell, "Nivell d'accés (0 màxim, 9 mínim)", "Nivel de acceso (0 máximo, 9 mínimo)"),
        F("NIDINTERN", kIdIntern, 0, "Identificador intern", "Identificador interno"),
        C("CUSERMOD", 10, "Usuari de l'última modificació", "Usuario de la última modificación"),
        D("DCANVI", "Data de l'última modificació", "Fecha de la última modificación"),
        C("HCANVI", 8, "Hora de l'última modificació", "Hora de la última modificación"),
        C("CACTIU", 1, "Connectat (S/N)", "Conectado (S/N)"),
    };
    // The program finds users by a sequential search; the tags serve other tools and the reindexing.
    t.tags = {tag("CUSER", "CUSER"), tag("IDINTERN", "NIDINTERN")};
    return t;
}

// NUMGEN and NUMERA both take their fields from here, which keeps the model and each company's
// copy alike. CTAULA has 11 characters, just enough for COMPRES.DBF, CLIENTS.DBF and PROVEID.DBF;
// a numbered table with an eight-letter name would need 12.
std::vector<FieldSpec> numeracio() {
    return {
        C("CTAULA", 11, "Taula numerada", "Tabla numerada"),
        C("CAUTO", 1, "Numeració automàtica (S/N)", "Numeración automática (S/N)"),
        F("NULTIM", kUltim, 0, "Últim número", "Último número"),
        C("CARXIU", 20, "Nom de l'arxiu", "Nombre del archivo (catalán)"),
        C("CDESCAMP", 20, "Nom del camp", "Nombre del campo (catalán)"),
        C("CARXIUES", 20, "Nom de l'arxiu (castellà)", "Nombre del archivo"),
        C("CDESCAMPE", 20, "Nom del camp (castellà)", "Nombre del campo"),
    };
}

TableDef numgen() {
    // No tags: the table has no index, so its rows are found by reading through them.
    TableDef t{"NUMGEN.DBF",           Location::General,        Kind::Data,  Sharing::Own,
               "Model de numeracions", "Modelo de numeraciones", numeracio(), {}};
    return t;
}

TableDef concep() {
    TableDef t{"CONCEP.DBF",           Location::General,       Kind::Data, Sharing::Own,
               "Conceptes automàtics", "Conceptos automáticos", {},         {}};
    t.fields = {
        I("NCODIC", kConcepte, "Codi del concepte", "Código del concepto"),
        C("CONCEPTE", 40, "Text del concepte", "Texto del concepto"),
    };
    // One tag finds a concept by its code, the other lists the concepts by their text.
    t.tags = {tag("CODIC", "NCODIC"), tag("CONCEPTE", "CONCEPTE")};
    return t;
}

// The kind Catalogue keeps this table and the two below out of catalogued(), so the catalogue does
// not describe itself.
TableDef catalegTaules() {
    TableDef t{std::string(kCatalegTaules),
               Location::General,
               Kind::Catalogue,
               Sharing::Own,
               "Catàleg de taules",
               "Catálogo de tablas",
               {},
               {}};
    // NOMDB has 12 characters, the length of a full eight-letter name with its extension, such as
    // TMPPLALI.DBF. Both names of a catalogued table have to fit in 40: "Plantilla de movimientos
    // de artículos" takes 37.
    t.fields = {
        C("NOMDB", 12, "Arxiu de la taula", "Archivo de la tabla"),
        C("UNOM", kNomTaula, "Nom de la taula", "Nombre de la tabla (catalán)"),
        C("UNOMESP", kNomTaula, "Nom de la taula (castellà)", "Nombre de la tabla"),
    };
    t.tags = {tag("NOMDB", "NOMDB")};
    return t;
}

TableDef catalegIndexs() {
    TableDef t{std::string(kCatalegIndexs),
               Location::General,
               Kind::Catalogue,
               Sharing::Own,
               "Catàleg d'índexs",
               "Catálogo de índices",
               {},
               {}};
    // One row stands for one tag, so a table with several tags has several rows with the same
    // NOMDB. NOMTAG has 10 characters, the limit of a dBase tag name.
    t.fields = {
        C("NOMDB", 12, "Arxiu de la taula", "Archivo de la tabla"),
        C("NOMTAG", 10, "Nom de l'índex", "Nombre del índice"),
        C("CLAU", kClau, "Clau de l'índex", "Clave del índice"),
        C("CDESCEND", 1, "Descendent (S/N)", "Descendente (S/N)"),
    };
    // The tag is on the table's name alone, which brings the rows of one table together; the tag's
    // name has to be compared row by row.
    t.tags = {tag("NOMDB", "NOMDB")};
    return t;
}

TableDef catalegRelacions() {
    TableDef t{std::string(kCatalegRelacions),
               Location::General,
               Kind::Catalogue,
               Sharing::Own,
               "Catàleg de relacions",
               "Catálogo de relaciones",
               {},
               {}};
    // One row stands for one field. The last four columns have the order of a Relation's members:
    // parent table, tag, parent field, kind. So NCTEEOS in COMPRES would read GREOS.DBF, CTEEOS,
    // CODIG, 1. TIPUS has room for the single letter of FieldSpec.
    t.fields = {
        C("NOMDB", 12, "Arxiu de la taula", "Archivo de la tabla"),
        I("POSICIO", 3, "Posició del camp", "Posición del campo"),
        C("NOMCAMP", 10, "Nom del camp", "Nombre del campo"),
        C("UNOMCAMP", 75, "Descripció del camp", "Descripción del campo (catalán)"),
        C("UNOMCESP", 75, "Descripció del camp (castellà)", "Descripción del campo"),
        C("TIPUS", 1, "Tipus del camp", "Tipo del campo"),
        I("LONGIT", 3, "Longitud", "Longitud"),
        I("DECIM", 2, "Decimals", "Decimales"),
        C("KALIEDBF", 12, "Taula de la clau", "Tabla de la clave"),
        C("TAGCAMP", 10, "Índex del camp", "Índice del campo"),
        C("C3", 10, "Camp clau de la taula de la clau", "Campo clave de la tabla de la clave"),
        N("TIPIR", 1, 0, "Tipus de relació", "Tipo de relación"),
    };
    return t;
}

// ---- Documents ----------------------------------------------------------------------------------

// The totals block shared by the four document headers.
std::vector<FieldSpec> blocTotals() {
    // Gives 25 fields: six for the two discounts, fifteen from the loops, and four for the
    // retention, the total and the surcharge flag. FRES, ALBA, PLAN and COMPRES all add this list
    // to their own fields, so a change here changes the layout of four tables.
    std::vector<FieldSpec> f = {
        N("XDTE", kPct, kPctDec, "% descompte de línia", "% descuento de línea"),
        N("NBASEDTE", kImport, kImportDec, "Base del descompte de línia", "Base del descuento de línea"),
        N("NIMPDTE", kImport, kImportDec, "Import del descompte de línia", "Importe del descuento de línea"),
        N("XDTEPP", kPct, kPctDec, "% descompte pronto pagament", "% descuento pronto pago"),
        N("NBASEDTPP", kImport, kImportDec, "Base del descompte pronto pagament",
          "Base del descuento pronto pago"),
        N("NIMPDTPP", kImport, kImportDec, "Import del descompte pronto pagament",
          "Importe del descuento pronto pago"),
    };
    // The number at the end of the name is the VAT bracket, 1 to 3. The fields go by meaning and
    // not by bracket: XIVA1, XIVA2, XIVA3 and then XREQ1, so the figures of one bracket are not
    // next to each other.
    for (int k = 1; k <= 3; ++k)
        f.push_back(N("XIVA" + std::to_string(k), kPct, kPctDec, "% IVA del tram " + std::to_string(k),
                      "% IVA del tramo " + std::to_string(k)));
    for (int k = 1; k <= 3; ++k)
        f.push_back(N("XREQ" + std::to_string(k), kPct, kPctDec, "% recàrrec del tram " + std::to_string(k),
                      "% recargo del tramo " + std::to_string(k)));
    // Bases and the amounts from them have the 15,3 of the totals, while the rates above have 6,2.
    for (int k = 1; k <= 3; ++k)
        f.push_back(N("NBASE" + std::to_string(k), kImport, kImportDec,
                      "Base imposable del tram " + std::to_string(k),
                      "Base imponible del tramo " + std::to_string(k)));
    for (int k = 1; k <= 3; ++k)
        f.push_back(N("NIVA" + std::to_string(k), kImport, kImportDec,
                      "Import d'IVA del tram " + std::to_string(k),
                      "Importe de IVA del tramo " + std::to_string(k)));
    for (int k = 1; k <= 3; ++k)
        f.push_back(N("NREQ" + std::to_string(k), kImport, kImportDec,
                      "Import del recàrrec del tram " + std::to_string(k),
                      "Importe del recargo del tramo " + std::to_string(k)));
    // LREQ closes the block in each document, so the surcharge setting is stored with the figures
    // it produced. EMPRE, CLIENTS and PROVEID have an LREQ of their own.
    append(f, {
                  N("XIRPF", kPct, kPctDec, "% retenció d'IRPF", "% retención de IRPF"),
                  N("NIRPF", kImport, kImportDec, "Import de la retenció d'IRPF",
                    "Importe de la retención de IRPF"),
                  N("NTOTAL", kImport, kImportDec, "Total del document", "Total del documento"),
                  L("LREQ", "Aplica el recàrrec d'equivalència", "Aplica el recargo de equivalencia"),
              });
    return f;
}

// The header of a sales document: an invoice, or (with its own number first) a delivery note.
std::vector<FieldSpec> capcaleraVenda(bool albara) {
    // Both forms share fourteen fields and the totals block. An invoice comes to 1 + 14 + 25 = 40
    // fields, a delivery note to 2 + 14 + 25 + 3 = 44.
    std::vector<FieldSpec> f;
    // A delivery note has its own number in NNUMA, and NNUMFRA becomes a reference to the invoice.
    // The value 0 means not invoiced yet, so code that reads NNUMFRA has to know which of the two
    // tables it is in.
    if (albara) {
        f.push_back(N("NNUMA", kNumero, 0, "Número d'albarà", "Número de albarán"));
        f.push_back(N("NNUMFRA", kNumero, 0, "Factura que l'ha facturat (0 pendent)",
                      "Factura que lo ha facturado (0 pendiente)", recorded("FRES.DBF", "NUMF")));
    } else {
        f.push_back(N("NNUMFRA", kNumero, 0, "Número de factura", "Número de factura"));
    }
    // The client, group and salesperson are checked for invoices because FRES has a tag on each of
    // those fields alone. ALBA has none: its CLIFRA starts with the client but goes on with the
    // invoice and the date, so the same fields are just recorded there. Turning one into a checked
    // reference means adding its tag to alba() too.
    append(f, {
                  D("DATFRA", "Data", "Fecha"),
                  N("NCODICL", kNumero, 0, "Codi del client", "Código del cliente",
                    albara ? recorded("CLIENTS.DBF", "CLIFRA") : checked("CLIENTS.DBF", "CODICL")),
                  C("CNOMCLI", 50, "Nom del client", "Nombre del cliente"),
                  N("CODIG", kGrup, 0, "Grup de clients", "Grupo de clientes",
                    albara ? recorded("GRCLI.DBF") : checked("GRCLI.DBF", "CODIG")),
                  N("NCODIVEN", kGrup, 0, "Venedor", "Vendedor",
                    albara ? recorded("VDORS.DBF") : checked("VDORS.DBF", "CODIVEN")),
                  C("CPOSTAL", 5, "Zona (codi postal del client)", "Zona (código postal del cliente)"),
                  I("NTARIFA", kTarifa, "Tarifa de venda", "Tarifa de venta"),
                  C("TIPFRA", 1, "Tipus: D directa, A per albarans", "Tipo: D directa, A por albaranes"),
                  C("CONCEPTE1", 95, "Concepte 1", "Concepto 1"),
                  C("CONCEPTE2", 95, "Concepte 2", "Concepto 2"),
                  C("CONCEPTE3", 95, "Concepte 3", "Concepto 3"),
                  C("NOTAPEU", 70, "Nota al peu", "Nota al pie"),
                  D("DATACOB", "Data de cobrament", "Fecha de cobro"),
                  L("LCOMPTAB", "Comptabilitzat", "Contabilizado"),
              });
    append(f, blocTotals());
    // The VAT type codes of the three brackets come last and exist in delivery notes alone; an
    // invoice header has the rates XIVA1 to XIVA3 without the codes. Their parent field is named
    // because NTIPIVA1 differs from NTIPIVA.
    if (albara)
        for (int k = 1; k <= 3; ++k)
            f.push_back(I("NTIPIVA" + std::to_string(k), kTipusIva,
                          "Tipus d'IVA del tram " + std::to_string(k),
                          "Tipo de IVA del tramo " + std::to_string(k), recorded("TIVA.DBF", {}, "NTIPIVA")));
    return f;
}

// Chooses both the fields and the tags of a table of lines. A new kind needs its number field in
// liniesDocument and a case in tagsLinies, and the two have to agree on which field holds the
// document's number.
enum class Linies { Factura, Albara, Plantilla, Compra };

std::vector<FieldSpec> liniesDocument(Linies k) {
    // The four flags lay out the table in one pass: number fields first, then nine common fields,
    // then the ones that depend on the kind. Invoice lines come to 14 fields, delivery note lines
    // to 13, template lines to 10 and purchase lines to 15.
    const bool fra = k == Linies::Factura, alb = k == Linies::Albara, pla = k == Linies::Plantilla,
               com = k == Linies::Compra;
    std::vector<FieldSpec> f;
    // NNUMFRA is the first field in all four kinds, but what it holds changes: the document's own
    // number for invoices, templates and purchases, and the invoice that took the line for
    // delivery notes, whose own number is in NNUMA.
    if (fra)
        f.push_back(N("NNUMFRA", kNumero, 0, "Número de factura", "Número de factura",
                      recorded("FRES.DBF", "FRALIN")));
    if (alb)
        f.push_back(
            N("NNUMFRA", kNumero, 0, "Factura de la línia", "Factura de la línea", recorded("FRES.DBF")));
    if (pla)
        f.push_back(N("NNUMFRA", kNumero, 0, "Número de plantilla", "Número de plantilla",
                      recorded("PLAN.DBF", "FRALIN")));
    // The number of a purchase is NNUMC in its header and NNUMFRA in its lines, so the relation
    // has to name the parent's field.
    if (com)
        f.push_back(N("NNUMFRA", kNumero, 0, "Número de comprovant", "Número de comprobante",
                      recorded("COMPRES.DBF", "FRALIN", "NNUMC")));
    if (fra)
        f.push_back(N("NNUMA", kNumero, 0, "Albarà de la línia (0 cap)", "Albarán de la línea (0 ninguno)",
                      recorded("ALBA.DBF")));
    // The parent of this field is the line's own delivery note, so FRALIN is built on NNUMA for
    // this kind.
    if (alb)
        f.push_back(
            N("NNUMA", kNumero, 0, "Número d'albarà", "Número de albarán", recorded("ALBA.DBF", "FRALIN")));
    // No relation: ALBA holds sales delivery notes, and this number is the supplier's.
    if (com) f.push_back(N("NNUMA", kNumero, 0, "Albarà de la línia", "Albarán de la línea"));
    const bool guarded = fra || com; // invoice and purchase lines keep articles and VAT types in use
    // A checked field has a tag of the same kind of table behind it: CODIART and TIPIVA exist for
    // invoice and purchase lines, CODIG for purchase lines alone. That is why the article group is
    // checked under a narrower condition than the article.
    append(f,
           {
               I("NNUMLIN", kLinia, "Número de línia", "Número de línea"),
               N("QUANT", kQuant, kQuantDec, "Quantitat", "Cantidad"),
               C("CCODIART", 7, "Codi d'article", "Código de artículo",
                 guarded ? checked("ARTIC.DBF", "CODIART") : recorded("ARTIC.DBF")),
               N("CODIG", kGrup, 0, "Grup d'articles", "Grupo de artículos",
                 com ? checked("GRART.DBF", "CODIG") : recorded("GRART.DBF")),
               C("CDESCRI", 40, "Descripció", "Descripción"),
               N("NPREU", kPreu, kPreuDec, "Preu unitari", "Precio unitario"),
               L("LDTE", "Aplica el descompte de línia", "Aplica el descuento de línea"),
               I("NTIPIVA", kTipusIva, "Tipus d'IVA", "Tipo de IVA",
                 guarded ? checked("TIVA.DBF", "TIPIVA") : recorded("TIVA.DBF")),
               N("NIMPORT", kImport, kImportDec, "Import (quantitat × preu)", "Importe (cantidad × precio)"),
           });
    if (fra || alb) f.push_back(N("NCODICL", kNumero, 0, "Client", "Cliente", recorded("CLIENTS.DBF")));
    // Purchase lines keep the supplier in the field that sales lines use for the client, hence the
    // parent PROVEID with its field NCODIPR. A query on NCODICL has to know which table of lines
    // it reads.
    if (com)
        f.push_back(
            N("NCODICL", kNumero, 0, "Proveïdor", "Proveedor", recorded("PROVEID.DBF", {}, "NCODIPR")));
    // A template is not dated, so its lines have no DATAL, and tagsLinies gives them no DATAL tag
    // either.
    if (!pla) f.push_back(D("DATAL", "Data del document", "Fecha del documento"));
    if (fra || com) f.push_back(C("TIPMOV", 1, "Tipus de moviment (buit)", "Tipo de movimiento (vacío)"));
    if (com) f.push_back(D("DCADUC", "Data de caducitat", "Fecha de caducidad"));
    return f;
}

// A document's lines are the range (number, 0) to (number, 9999) of this tag.
dbf::IndexDef fralin(const char* numberField) {
    return tag("FRALIN", str(numberField, kNumero) + "+" + str("NNUMLIN", kLinia));
}

// The tag for the document's lines has to stay first in each list, because liniesTemporals takes
// the front one. No kind may have an empty list for the same reason.
std::vector<dbf::IndexDef> tagsLinies(Linies k) {
    switch (k) {
    case Linies::Factura:
        return {fralin("NNUMFRA"), tag("TIPIVA", "NTIPIVA"), tag("CODIART", "CCODIART"),
                tag("DATAL", "DATAL")};
    case Linies::Albara:
        // Delivery note lines have no tag on the article or the VAT type, so those references are
        // recorded and not checked.
        return {fralin("NNUMA"), tag("DATAL", "DATAL")};
    case Linies::Plantilla:
        return {fralin("NNUMFRA")};
    case Linies::Compra:
        // The one kind with a tag on CODIG, which lets the article group be checked for purchases.
        return {fralin("NNUMFRA"), tag("TIPIVA", "NTIPIVA"), tag("CODIART", "CCODIART"),
                tag("CODIG", "CODIG"), tag("DATAL", "DATAL")};
    }
    // Reached only with a value that is none of the four kinds.
    return {};
}

// Fields and tags come from the same k, so a table cannot get the fields of one kind with the tags
// of another.
TableDef taulaLinies(std::string file, Linies k, std::string ca, std::string es) {
    return {std::move(file), Location::Company, Kind::Data,        Sharing::Own,
            std::move(ca),   std::move(es),     liniesDocument(k), tagsLinies(k)};
}

// The lines of a document being edited wait in "DBGEN" with the layout of the saved lines.
TableDef liniesTemporals(std::string file, Linies k, std::string ca, std::string es) {
    // Relations are dropped because the buffer keeps just the first tag: a checked reference to an
    // article would need CODIART, which TMPFLIN does not have. Lines still being edited therefore
    // do not hold a client, article or VAT type in use. Fields, widths and their order stay those
    // of the saved lines.
    return {std::move(file),
            Location::General,
            Kind::LineBuffer,
            Sharing::Own,
            std::move(ca),
            std::move(es),
            withoutRelations(liniesDocument(k)),
            {tagsLinies(k).front()}};
}

TableDef fres() {
    TableDef t{"FRES.DBF", Location::Company,     Kind::Data, Sharing::Own, "Factures",
               "Facturas", capcaleraVenda(false), {}};
    // The number has two tags, descending for lists with the newest first and ascending under the
    // name NUMFRA2. CODICL, CODIVEN and CODIG are the ones the checked references of the header
    // look for, so they cannot be removed or renamed here alone.
    t.tags = {tag("NUMFRA", "NNUMFRA", true), tag("NUMFRA2", "NNUMFRA"), tag("DATFRA", "DATFRA"),
              tag("NOMCLI", "CNOMCLI"),       tag("CODICL", "NCODICL"),  tag("CODIVEN", "NCODIVEN"),
              tag("CODIG", "CODIG")};
    return t;
}

TableDef alba() {
    TableDef t{"ALBA.DBF", Location::Company, Kind::Data,           Sharing::Own,
               "Albarans", "Albaranes",       capcaleraVenda(true), {}};
    // CLIFRA joins client, invoice and date. The notes of client 12 that are not invoiced have the
    // key "     12      0" followed by the date as year, month and day, so they stand together,
    // before the invoiced ones and in date order. NUMF finds the notes that one invoice took.
    t.tags = {tag("NUMA", "NNUMA", true),
              tag("NUMA2", "NNUMA"),
              tag("DATFRA", "DATFRA"),
              tag("NOMCLI", "CNOMCLI"),
              tag("NUMF", "NNUMFRA"),
              tag("CLIFRA", str("NCODICL", kNumero) + "+" + str("NNUMFRA", kNumero) + "+DTOS(DATFRA)")};
    return t;
}

TableDef plan() {
    TableDef t{"PLAN.DBF",
               Location::Company,
               Kind::Data,
               Sharing::Own,
               "Plantilles de facturació",
               "Plantillas de facturación",
               {},
               {}};
    // The template's own number is in NNUMFRA, as in an invoice, and CNOMCLI holds its description
    // instead of a client's name. CLIENTS refers to this number from NNUMPLA. The salesperson is
    // just recorded, as PLAN has no tag on that field.
    t.fields = {
        N("NNUMFRA", kNumero, 0, "Número de plantilla", "Número de plantilla"),
        C("CNOMCLI", 50, "Descripció", "Descripción"),
        C("CONCEPTE1", 95, "Concepte 1", "Concepto 1"),
        C("CONCEPTE2", 95, "Concepte 2", "Concepto 2"),
        C("CONCEPTE3", 95, "Concepte 3", "Concepto 3"),
        C("NOTAPEU", 70, "Nota al peu", "Nota al pie"),
        C("TIPFRA", 1, "Tipus de factura (D)", "Tipo de factura (D)"),
        N("NCODIVEN", kGrup, 0, "Venedor", "Vendedor", recorded("VDORS.DBF")),
        I("NTARIFA", kTarifa, "Tarifa de venda", "Tarifa de venta"),
    };
    append(t.fields, blocTotals());
    // These three flags follow the totals block, so their place in the record moves when
    // blocTotals changes.
    append(t.fields, {
                         L("LVENCLI", "Venedor del client", "Vendedor del cliente"),
                         L("LTARCLI", "Tarifa del client", "Tarifa del cliente"),
                         L("LDTECLI", "Descomptes del client", "Descuentos del cliente"),
                     });
    // Newest first, like the other document lists.
    t.tags = {tag("NUMFRA", "NNUMFRA", true), tag("NOMCLI", "CNOMCLI")};
    return t;
}

TableDef compres() {
    TableDef t{"COMPRES.DBF",        Location::Company,  Kind::Data, Sharing::Own,
               "Compres i despeses", "Compras y gastos", {},         {}};
    // Supplier and expense group are checked through the tags CODIPR and CTEEOS below. The group
    // is called NCTEEOS here and CODIG in GREOS, so its relation names the parent's field. CNOMP
    // and CNIF are fields of the purchase itself, beside the supplier's code.
    t.fields = {
        N("NNUMC", kNumero, 0, "Número de comprovant", "Número de comprobante"),
        I("NUMTRIM", kTrimestre, "Trimestre", "Trimestre"),
        I("NANYFIS", kAny, "Any fiscal", "Año fiscal"),
        N("NCODIPR", kNumero, 0, "Codi del proveïdor", "Código del proveedor",
          checked("PROVEID.DBF", "CODIPR")),
        C("CNOMP", 50, "Nom del proveïdor", "Nombre del proveedor"),
        C("CNIF", 9, "NIF del proveïdor", "NIF del proveedor"),
        D("DATFRA", "Data de la factura", "Fecha de la factura"),
        N("NCTEEOS", kGrup, 0, "Grup de despeses", "Grupo de gastos",
          checked("GREOS.DBF", "CTEEOS", "CODIG")),
        D("DATAPAG", "Data de pagament", "Fecha de pago"),
        L("LDETALL", "Amb detall d'articles", "Con detalle de artículos"),
        L("LCOMPTAB", "Comptabilitzat", "Contabilizado"),
    };
    append(t.fields, blocTotals());
    // NUMC and NUMC2 are the same pair as in invoices: one field, descending and ascending.
    t.tags = {tag("NUMC", "NNUMC", true), tag("NUMC2", "NNUMC"),    tag("NOMP", "CNOMP"),
              tag("NIF", "CNIF"),         tag("CODIPR", "NCODIPR"), tag("CTEEOS", "NCTEEOS")};
    return t;
}

// ---- Master files and stock ---------------------------------------------------------------------

TableDef clients() {
    // Has the same sharing as GRCLI and VDORS, the two tables its checked references point to, so
    // the three stay together when companies share a client file.
    TableDef t{"CLIENTS.DBF", Location::Company, Kind::Data, Sharing::Clients, "Clients", "Clientes", {}, {}};
    // Group and salesperson are checked. The template is just recorded: PLAN belongs to each
    // company, while the clients may be shared, and its field there is NNUMFRA.
    t.fields = {
        N("NCODICL", kNumero, 0, "Codi del client", "Código del cliente"),
        C("CGENERE", 7, "Tipus (entitat, home, dona)", "Tipo (entidad, hombre, mujer)"),
        C("CNOM", 50, "Nom o cognoms", "Nombre o apellidos"),
        C("CNOMPROPI", 20, "Nom propi", "Nombre propio"),
        C("CNOMFI", 50, "Nom fiscal", "Nombre fiscal"),
        C("CCONTACTE", 30, "Persona de contacte", "Persona de contacto"),
        C("CADRECA", 40, "Adreça", "Dirección"),
        C("CPOSTAL", 5, "Codi postal", "Código postal"),
        C("CPOBLA", 40, "Població", "Población"),
        C("CCOMARCA", 30, "Comarca", "Provincia"),
        C("CTELF1", 15, "Telèfon 1", "Teléfono 1"),
        C("CTELF2", 15, "Telèfon 2", "Teléfono 2"),
        C("CFAX", 15, "Fax", "Fax"),
        C("CEMAIL", 30, "Correu electrònic", "Correo electrónico"),
        C("CNIF", 9, "NIF", "NIF"),
        D("DNEIX", "Data de naixement", "Fecha de nacimiento"),
        N("CODIG", kGrup, 0, "Grup de clients", "Grupo de clientes", checked("GRCLI.DBF", "CODIG")),
        C("CIDIOMA", 10, "Idioma del client", "Idioma del cliente"),
        N("NCODIVEN", kGrup, 0, "Venedor", "Vendedor", checked("VDORS.DBF", "CODIVEN")),
        N("XDTECL", kPctCli, kPctCliDec, "% descompte de línia", "% descuento de línea"),
        I("NTARIFA", kTarifa, "Tarifa de venda", "Tarifa de venta"),
        L("LREQ", "Paga el recàrrec d'equivalència", "Paga el recargo de equivalencia"),
        C("COMPTE", 10, "Compte comptable", "Cuenta contable"),
        L("LCOMPTAB", "Comptabilitzat", "Contabilizado"),
        M("MNOTES", "Notes", "Notas"),
        L("LIRPF", "Subjecte a retenció d'IRPF", "Sujeto a retención de IRPF"),
        N("XDTEPP", kPctCli, kPctCliDec, "% descompte pronto pagament", "% descuento pronto pago"),
        N("NNUMPLA", kNumero, 0, "Plantilla de facturació", "Plantilla de facturación",
          recorded("PLAN.DBF", "NUMPLA", "NNUMFRA")),
    };
    // NUMPLA lists the clients that use a template, even though the relation behind it is not
    // checked. CODIG and CODIVEN serve the checked references.
    t.tags = {tag("CODICL", "NCODICL"), tag("NOM", "CNOM"),    tag("CPOSTAL", "CPOSTAL"),
              tag("NIF", "CNIF"),       tag("CODIG", "CODIG"), tag("CODIVEN", "NCODIVEN"),
              tag("NUMPLA", "NNUMPLA")};
    return t;
}

// One layout for the groups of clients, the groups of articles and the groups of expenses, which
// differ in file, sharing and names. The code is CODIG in all three, so a field with another name
// that refers to one of them, such as NCTEEOS, has to name it.
TableDef grup(std::string file, Sharing sharing, std::string ca, std::string es) {
    TableDef t{std::move(file), Location::Company, Kind::Data, sharing, std::move(ca), std::move(es), {}, {}};
    t.fields = {
        N("CODIG", kGrup, 0, "Codi del grup", "Código del grupo"),
        C("NOMGRUP", 50, "Nom del grup", "Nombre del grupo"),
    };
    t.tags = {tag("CODIG", "CODIG"), tag("NOMGRUP", "NOMGRUP")};
    return t;
}

TableDef vdors() {
    TableDef t{"VDORS.DBF", Location::Company, Kind::Data, Sharing::Clients,
               "Venedors",  "Vendedores",      {},         {}};
    t.fields = {
        N("NCODIVEN", kGrup, 0, "Codi del venedor", "Código del vendedor"),
        C("CNOMVEN", 50, "Nom del venedor", "Nombre del vendedor"),
    };
    // NCODIVEN has five digits here as in FRES, ALBA, PLAN and CLIENTS, all from kGrup, so a wider
    // code changes five tables at once.
    t.tags = {tag("CODIVEN", "NCODIVEN"), tag("NOMVEN", "CNOMVEN")};
    return t;
}

TableDef proveid() {
    // Shared with the articles and not with the clients, because ARTIC refers to its usual
    // supplier with a checked reference. GREOS, the expense groups, has the same sharing for the
    // reference made here.
    TableDef t{"PROVEID.DBF", Location::Company, Kind::Data, Sharing::Articles,
               "Proveïdors",  "Proveedores",     {},         {}};
    // The postal code is CCPOSTAL here and CPOSTAL in CLIENTS, and there is no CNOMFI, so code
    // that serves both tables cannot rely on equal field names.
    t.fields = {
        N("NCODIPR", kNumero, 0, "Codi del proveïdor", "Código del proveedor"),
        C("CGENERE", 7, "Tipus (entitat, home, dona)", "Tipo (entidad, hombre, mujer)"),
        C("CNOM", 50, "Nom o cognoms", "Nombre o apellidos"),
        C("CNOMPROPI", 20, "Nom propi", "Nombre propio"),
        C("CCONTACTE", 30, "Persona de contacte", "Persona de contacto"),
        C("CNIF", 9, "NIF", "NIF"),
        C("CADRECA", 40, "Adreça", "Dirección"),
        C("CCPOSTAL", 5, "Codi postal", "Código postal"),
        C("CPOBLA", 40, "Població", "Población"),
        C("CCOMARCA", 30, "Província", "Provincia"),
        C("CTELF1", 15, "Telèfon 1", "Teléfono 1"),
        C("CTELF2", 15, "Telèfon 2", "Teléfono 2"),
        C("CFAX", 15, "Fax", "Fax"),
        C("CEMAIL", 30, "Correu electrònic", "Correo electrónico"),
        C("COMPTE", 10, "Compte comptable", "Cuenta contable"),
        L("LCOMPTAB", "Comptabilitzat", "Contabilizado"),
        M("MNOTES", "Notes", "Notas"),
        L("LREQ", "Cobra el recàrrec d'equivalència", "Cobra el recargo de equivalencia"),
        L("LIRPF", "Factures amb retenció d'IRPF", "Facturas con retención de IRPF"),
        N("NCTEEOS", kGrup, 0, "Grup de despeses", "Grupo de gastos",
          checked("GREOS.DBF", "CTEEOS", "CODIG")),
    };
    t.tags = {tag("CODIPR", "NCODIPR"), tag("NOM", "CNOM"), tag("NIF", "CNIF"), tag("CTEEOS", "NCTEEOS")};
    return t;
}

TableDef tiva() {
    TableDef t{"TIVA.DBF",    Location::Company, Kind::Data, Sharing::Own,
               "Tipus d'IVA", "Tipos de IVA",    {},         {}};
    // Both rates have the width and decimals of XIVA1 to XIVA3 and XREQ1 to XREQ3 in the
    // documents, so a rate taken from here fits there unchanged.
    t.fields = {
        I("NTIPIVA", kTipusIva, "Codi del tipus d'IVA", "Código del tipo de IVA"),
        C("CNOMIVA", 30, "Descripció", "Descripción"),
        N("XIVA", kPct, kPctDec, "% IVA", "% IVA"),
        N("XREQ", kPct, kPctDec, "% recàrrec d'equivalència", "% recargo de equivalencia"),
    };
    t.tags = {tag("TIPIVA", "NTIPIVA"), tag("NOMIVA", "CNOMIVA")};
    return t;
}

TableDef artic() {
    TableDef t{"ARTIC.DBF",          Location::Company,       Kind::Data, Sharing::Articles,
               "Articles i serveis", "Artículos y servicios", {},         {}};
    // The ten prices have to follow these three fields, so the list is built in three steps: code,
    // name and group, then NPV0 to NPV9, then the rest.
    t.fields = {
        C("CCODIART", 7, "Codi d'article", "Código de artículo"),
        C("CNOMART", 40, "Article o servei", "Artículo o servicio"),
        F("CODIG", kGrup, 0, "Grup d'articles", "Grupo de artículos", checked("GRART.DBF", "CODIG")),
    };
    // One price for each tariff that NTARIFA can hold in its single digit: tariff 3 is the price
    // in NPV3. More than ten tariffs would need a wider NTARIFA as well as more fields.
    for (int k = 0; k <= 9; ++k)
        t.fields.push_back(F("NPV" + std::to_string(k), kPreu, kPreuDec,
                             "Preu de venda, tarifa " + std::to_string(k),
                             "Precio de venta, tarifa " + std::to_string(k)));
    // The VAT types live in each company while the articles may be another company's: a VAT type is
    // kept in use by the list form's own probes, not by the relation check.
    append(t.fields, {
                         F("NPCOM", kPreu, kPreuDec, "Preu de compra", "Precio de compra"),
                         L("LDTE", "Accepta el descompte de línia", "Acepta el descuento de línea"),
                         I("NTIPIVA", kTipusIva, "Tipus d'IVA de venda", "Tipo de IVA de venta",
                           recorded("TIVA.DBF", "TIPIVA")),
                         I("NTIPIVASOP", kTipusIva, "Tipus d'IVA suportat", "Tipo de IVA soportado",
                           recorded("TIVA.DBF", "TIPIVASOP", "NTIPIVA")),
                         F("NPES", kPes, kPesDec, "Pes", "Peso"),
                         F("NCODIPR", kNumero, 0, "Proveïdor habitual", "Proveedor habitual",
                           checked("PROVEID.DBF", "CODIPR")),
                         F("NSTOCMIN", kEstocMin, kEstocMinDec, "Estoc mínim", "Estoc mínimo"),
                         F("NCDAHAB", kQuant, kQuantDec, "Comanda habitual", "Pedido habitual"),
                     });
    // TIPIVA and TIPIVASOP exist although their references are just recorded; they let a probe for
    // a VAT type use an index. CODIG and CODIPR serve the checked ones.
    t.tags = {tag("CODIART", "CCODIART"), tag("NOMART", "CNOMART"), tag("CODIG", "CODIG"),
              tag("CODIPR", "NCODIPR"),   tag("TIPIVA", "NTIPIVA"), tag("TIPIVASOP", "NTIPIVASOP")};
    return t;
}

TableDef compoa() {
    TableDef t{"COMPOA.DBF",
               Location::Company,
               Kind::Data,
               Sharing::Articles,
               "Composició d'articles",
               "Composición de artículos",
               {},
               {}};
    t.fields = {
        // The article's own composition goes with it when it is deleted.
        C("CCODIART", 7, "Article compost", "Artículo compuesto", recorded("ARTIC.DBF", "CODIART")),
        C("CCODICOM", 7, "Article component", "Artículo componente",
          checked("ARTIC.DBF", "CODICOM", "CCODIART")),
        F("XCOMPO", kCompo, kCompoDec, "% del component", "% del componente"),
    };
    // CODIART leads from an article to its components, CODICOM from a component to the articles
    // made with it. The checked reference uses the second, so an article that is part of another
    // one is held while its own composition is not.
    t.tags = {tag("CODIART", "CCODIART"), tag("CODICOM", "CCODICOM")};
    return t;
}

TableDef artiem() {
    // Belongs to each company even where the articles are shared, so one article can have a
    // different stock in each.
    TableDef t{"ARTIEM.DBF",       Location::Company,    Kind::Data, Sharing::Own,
               "Estoc d'articles", "Estoc de artículos", {},         {}};
    t.fields = {
        // A stock row goes with its article when the article is deleted.
        C("CCODIART", 7, "Codi d'article", "Código de artículo", recorded("ARTIC.DBF", "CODIART")),
        F("NSTOCAC", kQuant, kQuantDec, "Estoc actual", "Estoc actual"),
    };
    t.tags = {tag("CODIART", "CCODIART")};
    return t;
}

TableDef magat() {
    TableDef t{"MAGAT.DBF", Location::Company, Kind::Data, Sharing::Own, "Magatzem", "Almacén", {}, {}};
    t.fields = {
        D("DATAL", "Data de l'entrada", "Fecha de la entrada"),
        C("CCODIART", 7, "Codi d'article", "Código de artículo", checked("ARTIC.DBF", "CODIART")),
        F("QUANT", kQuant, kQuantDec, "Quantitat", "Cantidad"),
        C("CDESCRI", 40, "Concepte", "Concepto"),
    };
    // CODIART is the tag behind the checked reference: an article with warehouse entries is held
    // by it, unlike one that just has a stock row in ARTIEM.
    t.tags = {tag("DATAL", "DATAL"), tag("CODIART", "CCODIART")};
    return t;
}

TableDef numera() {
    // Same fields as NUMGEN in the general directory, so rows can go from the model to the company
    // without conversion.
    return {"NUMERA.DBF",  Location::Company, Kind::Data,  Sharing::Own,
            "Numeracions", "Numeraciones",    numeracio(), {}};
}

// ---- Print layouts and listing templates ------------------------------------------------------

std::vector<FieldSpec> formatImpressio() {
    // One row stands for one band or control, and CNOMBAND ties a control to its band by name. The
    // fields serve every type of row, so many have no meaning for a given one: CSHAPE and NPENW
    // are for lines, the font fields for texts.
    return {
        C("CNOMCTL", kNomControl, "Nom del control o de la banda", "Nombre del control o de la banda"),
        C("CNOMBAND", kNomControl, "Banda del control", "Banda del control"),
        C("CCLASCTL", kClasse, "Classe del control", "Clase del control"),
        C("CTIPCAMP", 1, "Tipus de fila (B, L, C, R, G)", "Tipo de fila (B, L, C, R, G)"),
        L("LVISIBLE", "Visible", "Visible"),
        N("NLEFT", kGeometria, 0, "Esquerra", "Izquierda"),
        N("NTOP", kGeometria, 0, "Dalt", "Arriba"),
        N("NWIDTH", kGeometria, 0, "Amplada", "Anchura"),
        N("NHEIGHT", kGeometria, 0, "Alçada", "Altura"),
        C("CDESCRIC", kDescControl, "Descripció", "Descripción (catalán)"),
        C("CDESCRIE", kDescControl, "Descripció (castellà)", "Descripción"),
        C("CCAPTION", kCaption, "Text o fitxer del gràfic", "Texto o archivo del gráfico"),
        C("CFNAME", kFont, "Nom de la font", "Nombre de la fuente"),
        N("NFSIZE", kMidaFont, 0, "Mida de la font", "Tamaño de la fuente"),
        C("CALI", 1, "Justificació (L, R, C)", "Justificación (L, R, C)"),
        L("LFBOLD", "Negreta", "Negrita"),
        L("LFITAL", "Cursiva", "Cursiva"),
        L("LFUNDER", "Subratllat", "Subrayado"),
        L("LFSTRIK", "Ratllat", "Tachado"),
        C("CSHAPE", kClasse, "Tipus de línia", "Tipo de línea"),
        N("NPENW", kMidaFont, 0, "Gruix de la línia", "Grosor de la línea"),
        L("LAUTOSIZE", "Mida automàtica", "Tamaño automático"),
        L("LAUTOSTRE", "Ajustar el gràfic", "Ajustar el gráfico"),
    };
}

TableDef plantillaFormat(std::string file, std::string ca, std::string es) {
    // The three print formats get their fields from one function and differ in file and names.
    // They have no tags, so there is no index to keep beside them.
    return {std::move(file), Location::General, Kind::LayoutTemplate, Sharing::Own,
            std::move(ca),   std::move(es),     formatImpressio(),    {}};
}

TableDef tmpMovAr() {
    // The name is in mixed case, which FindTable ignores and catalogueName turns into capitals.
    TableDef t{"TmpMovAr.DBF",
               Location::General,
               Kind::WorkTemplate,
               Sharing::Own,
               "Plantilla de moviments d'articles",
               "Plantilla de movimientos de artículos",
               {},
               {}};
    // Movements of different origin share these fields, so CTIPMOV says which kind a row is and
    // NNUMFRA holds the number of whichever document it came from. The quantity carries its sign,
    // so entries and sales can simply be added up.
    t.fields = {
        D("DATAL", "Data del moviment", "Fecha del movimiento"),
        C("CCODIART", 7, "Codi d'article", "Código de artículo"),
        F("QUANT", kQuant, kQuantDec, "Quantitat amb signe", "Cantidad con signo"),
        C("CDESCRI", 40, "Concepte", "Concepto"),
        C("CTIPMOV", kTipMov, "Tipus de moviment", "Tipo de movimiento"),
        F("NNUMFRA", kNumero, 0, "Número del document", "Número del documento"),
    };
    return t;
}

TableDef tmpEmes() {
    TableDef t{"TmpEMES.DBF",
               Location::General,
               Kind::WorkTemplate,
               Sharing::Own,
               "Plantilla d'estadística per mesos",
               "Plantilla de estadística por meses",
               {},
               {}};
    // The year and the month are stored as numbers and again as one text in CPERIODE, so rows can
    // be grouped by a single field.
    t.fields = {
        C("CODIE", 3, "Codi de l'empresa", "Código de la empresa"),
        N("NANY", kAny, 0, "Any", "Año"),
        N("NMES", kMes, 0, "Mes", "Mes"),
        C("CPERIODE", 7, "Període (any i mes)", "Período (año y mes)"),
        N("NBASE", kImport, kImportDec, "Base de la factura", "Base de la factura"),
        N("NTOTAL", kImport, kImportDec, "Total de la factura", "Total de la factura"),
    };
    return t;
}

// Work tables the listings create with an SQL statement of their own; described here so that the
// whole layout of the data is in one place.
TableDef xtPendents() {
    // The name has no extension, so FindTable needs it exactly so, letter case aside.
    // Location::Work keeps it out of catalogued().
    TableDef t{"XTPENCOB",
               Location::Work,
               Kind::WorkTable,
               Sharing::Own,
               "Pendents de cobrament",
               "Pendientes de cobro",
               {},
               {}};
    // Names, widths and order describe the result of the listing's own statement, so a change
    // there has to be made here too.
    t.fields = {
        C("CODIE", 3, "Empresa de la factura", "Empresa de la factura"),
        N("NNUMFRA", 7, 0, "Número de factura", "Número de factura"),
        D("DATFRA", "Data de la factura", "Fecha de la factura"),
        N("NCODICL", 7, 0, "Codi del client", "Código del cliente"),
        C("CNOMCLI", 50, "Nom del client", "Nombre del cliente"),
        N("NTOTAL", 15, 3, "Total de la factura", "Total de la factura"),
        D("DATACOB", "Data de cobrament", "Fecha de cobro"),
    };
    return t;
}

TableDef xtEtiquetes() {
    TableDef t{"XTETIQ",
               Location::Work,
               Kind::WorkTable,
               Sharing::Own,
               "Etiquetes d'articles comprats",
               "Etiquetas de artículos comprados",
               {},
               {}};
    // NPV0 has the 13,3 of a unit price, NPVEU just two decimals in ten characters, so the two
    // prices can differ in their last digit.
    t.fields = {
        C("CCODIART", 7, "Codi d'article", "Código de artículo"),
        C("CNOMART", 40, "Nom de l'article", "Nombre del artículo"),
        C("CNOMGRUP", 50, "Grup de l'article", "Grupo del artículo"),
        N("NPV0", 13, 3, "Preu de la tarifa 0", "Precio de la tarifa 0"),
        N("NPVEU", 10, 2, "Preu en euros", "Precio en euros"),
        C("CTALLA", 2, "Talla", "Talla"),
        C("CREF", 3, "Referència", "Referencia"),
    };
    return t;
}

TableDef xtEstadistica() {
    TableDef t{"XTESTART",
               Location::Work,
               Kind::WorkTable,
               Sharing::Own,
               "Estadística per articles",
               "Estadística por artículos",
               {},
               {}};
    // NQUANT is two characters wider than the quantity of a single line, 15 against 13, as it
    // holds a sum over many lines.
    t.fields = {
        C("CCODIART", 7, "Codi d'article", "Código de artículo"),
        N("CODIG", 5, 0, "Grup d'articles", "Grupo de artículos"),
        C("CNOMART", 40, "Nom de l'article", "Nombre del artículo"),
        N("NQUANT", 15, 3, "Unitats venudes", "Unidades vendidas"),
        N("NIMPORT", 15, 3, "Import facturat", "Importe facturado"),
    };
    t.tags = {tag("CODIART", "CCODIART")};
    return t;
}

// A table exists for the rest of the program only if it is added here: writing its function is not
// enough. The list has 39 entries: 16 general, 20 for a company and 3 work tables. File names have
// to be unique, as FindTable returns the first match.
std::vector<TableDef> build() {
    std::vector<TableDef> t;
    // General directory.
    t.push_back(empre());
    t.push_back(usuaris());
    t.push_back(numgen());
    t.push_back(concep());
    t.push_back(catalegTaules());
    t.push_back(catalegIndexs());
    t.push_back(catalegRelacions());
    t.push_back(liniesTemporals("TMPFLIN.DBF", Linies::Factura, "Línies de factura en curs",
                                "Líneas de factura en curso"));
    t.push_back(liniesTemporals("TMPLALB.DBF", Linies::Albara, "Línies d'albarà en curs",
                                "Líneas de albarán en curso"));
    t.push_back(liniesTemporals("TMPPLALI.DBF", Linies::Plantilla, "Línies de plantilla en curs",
                                "Líneas de plantilla en curso"));
    t.push_back(liniesTemporals("TMPFLPRO.DBF", Linies::Compra, "Línies de compra en curs",
                                "Líneas de compra en curso"));
    t.push_back(plantillaFormat("FmtFres.dbf", "Plantilla del format de factures",
                                "Plantilla del formato de facturas"));
    t.push_back(plantillaFormat("FmtAlba.dbf", "Plantilla del format d'albarans",
                                "Plantilla del formato de albaranes"));
    t.push_back(
        plantillaFormat("FmtReb.dbf", "Plantilla del format de rebuts", "Plantilla del formato de recibos"));
    t.push_back(tmpMovAr());
    t.push_back(tmpEmes());
    // Company directories, in the order a new company creates them.
    t.push_back(artiem());
    t.push_back(magat());
    t.push_back(numera());
    t.push_back(fres());
    t.push_back(taulaLinies("FRESLIN.DBF", Linies::Factura, "Línies de factures", "Líneas de facturas"));
    t.push_back(compres());
    t.push_back(taulaLinies("FRESLPRO.DBF", Linies::Compra, "Línies de compres", "Líneas de compras"));
    t.push_back(tiva());
    t.push_back(alba());
    t.push_back(taulaLinies("ALBALIN.DBF", Linies::Albara, "Línies d'albarans", "Líneas de albaranes"));
    t.push_back(plan());
    t.push_back(
        taulaLinies("PLANLIN.DBF", Linies::Plantilla, "Línies de plantilles", "Líneas de plantillas"));
    t.push_back(clients());
    t.push_back(grup("GRCLI.DBF", Sharing::Clients, "Grups de clients", "Grupos de clientes"));
    t.push_back(vdors());
    t.push_back(artic());
    t.push_back(compoa());
    t.push_back(grup("GRART.DBF", Sharing::Articles, "Grups d'articles", "Grupos de artículos"));
    t.push_back(proveid());
    t.push_back(grup("GREOS.DBF", Sharing::Articles, "Grups de despeses", "Grupos de gastos"));
    // Work tables.
    t.push_back(xtPendents());
    t.push_back(xtEtiquetes());
    t.push_back(xtEstadistica());
    return t;
}

char upper(char c) {
    // toupper is undefined for negative values, and bytes of accented letters can be negative in a
    // plain char, so the cast comes first.
    return char(std::toupper(static_cast<unsigned char>(c)));
}

std::string upperAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        c = upper(c);
    return r;
}

bool sameName(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal takes no end for b and would read past a
    // shorter one.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper(x) == upper(y); });
}

} // namespace

std::vector<dbf::FieldDef> TableDef::fieldDefs() const {
    std::vector<dbf::FieldDef> r;
    r.reserve(fields.size());
    for (const auto& f : fields)
        r.push_back(f.def);
    return r;
}

// Letter case does not matter. The pointer leads into this table's own list and is null for an
// unknown name, which the caller has to test.
const FieldSpec* TableDef::field(std::string_view name) const {
    for (const auto& f : fields)
        if (sameName(f.def.name, name)) return &f;
    return nullptr;
}

// Follows the same rules as field(), but compares the tag's name and not its key: CODICL is found
// in CLIENTS, NCODICL is not.
const dbf::IndexDef* TableDef::tag(std::string_view name) const {
    for (const auto& t : tags)
        if (sameName(t.name, name)) return &t;
    return nullptr;
}

// Makes TMPMOVAR.DBF out of TmpMovAr.DBF, so a table has one spelling in the catalogue's NOMDB
// columns.
std::string TableDef::catalogueName() const {
    return upperAscii(file);
}

std::string TableDef::indexFileName() const {
    return dbf::newProductionIndexName(file); // the name the engine gives a new index
}

// Leaves out the three work tables and the three catalogue tables, so 33 of the 39 entries are
// listed.
bool TableDef::catalogued() const {
    return location != Location::Work && kind != Kind::Catalogue;
}

// Built at the first call and constant afterwards, so references and pointers into the list stay
// valid until the program ends.
const std::vector<TableDef>& Tables() {
    static const std::vector<TableDef> tables = build();
    return tables;
}

// Accepts a name or a path with either kind of slash: "data/fres.dbf" is cut to "fres.dbf" and
// finds FRES.DBF. The extension counts, so "FRES" finds nothing, and a path that ends in a slash
// leaves an empty name and gives null.
const TableDef* FindTable(std::string_view file) {
    const auto slash = file.find_last_of("/\\");
    if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
    for (const auto& t : Tables())
        if (sameName(t.file, file)) return &t;
    return nullptr;
}

// For callers that cannot go on without the table: an unknown name becomes an exception, so the
// result needs no test.
const TableDef& GetTable(std::string_view file) {
    if (const TableDef* t = FindTable(file)) return *t;
    throw dbf::Error("The data dictionary has no table " + std::string(file));
}

// Reads the key once from left to right and keeps each name that is not followed by a parenthesis.
// STR(NCODICL,7)+STR(NNUMFRA,7)+DTOS(DATFRA) gives NCODICL, NNUMFRA and DATFRA, in that order. A
// field used twice is listed twice, and an empty key gives an empty list.
std::vector<std::string> KeyFieldNames(std::string_view e) {
    std::vector<std::string> names;
    std::size_t i = 0;
    while (i < e.size()) {
        const char c = e[i];
        if (c == '"' || c == '\'') { // a literal text
            // A quoted text is skipped whole, so words inside it are not taken for fields. If the
            // closing quote is not there, the rest of the key counts as text.
            const auto end = e.find(c, i + 1);
            i = end == std::string_view::npos ? e.size() : end + 1;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            // Digits belong to a name after its first letter, so NBASE1 is read as one name and
            // not as NBASE and 1.
            std::size_t j = i;
            while (j < e.size() && (std::isalnum(static_cast<unsigned char>(e[j])) || e[j] == '_'))
                ++j;
            // Blanks may stand between a function and its parenthesis. k looks past them while j
            // keeps the end of the name.
            std::size_t k = j;
            while (k < e.size() && e[k] == ' ')
                ++k;
            if (k >= e.size() || e[k] != '(')
                names.push_back(upperAscii(e.substr(i, j - i))); // not a function
            // Goes on right after the name, so what a function has in its parentheses is read in
            // turn and its fields are found.
            i = j;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            // Takes widths such as the 7 in STR(NCODICL,7) whole.
            while (i < e.size() && (std::isdigit(static_cast<unsigned char>(e[i])) || e[i] == '.'))
                ++i;
        } else {
            // Operators, parentheses, commas and blanks separate the names and are passed one at a
            // time, so each turn of the loop moves forward.
            ++i;
        }
    }
    return names;
}

// The texts follow the columns of numeracio() without NULTIM: table, automatic, then file and
// field in Catalan and in Spanish. They have to fit in 20 characters, which is why ARTIC has
// "Artículos/servicios" with 19 where its full name takes 21.
const std::vector<NumberingRow>& NumberingRows() {
    // Every numbered table starts automatic at 0; the numbering form switches a table to typed codes.
    static const std::vector<NumberingRow> rows = {
        {"FRES.DBF", "S", "Factures", "Número de factura", "Facturas", "Número de factura"},
        {"COMPRES.DBF", "S", "Compres i despeses", "Número comprovant", "Compras y gastos",
         "Núm. comprobante"},
        {"TIVA.DBF", "S", "Tipus d'IVA", "Codi tipus IVA", "Tipos de IVA", "Código tipo IVA"},
        {"PLAN.DBF", "S", "Plantilles", "Número de plantilla", "Plantillas", "Número de plantilla"},
        {"ALBA.DBF", "S", "Albarans", "Número d'albarà", "Albaranes", "Número de albarán"},
        {"CLIENTS.DBF", "S", "Clients", "Codi de client", "Clientes", "Código de cliente"},
        {"GRCLI.DBF", "S", "Grups de clients", "Codi de grup", "Grupos de clientes", "Código de grupo"},
        {"VDORS.DBF", "S", "Venedors", "Codi de venedor", "Vendedores", "Código de vendedor"},
        {"ARTIC.DBF", "S", "Articles i serveis", "Codi d'article", "Artículos/servicios",
         "Código de artículo"},
        {"GRART.DBF", "S", "Grups d'articles", "Codi de grup", "Grupos de artículos", "Código de grupo"},
        {"PROVEID.DBF", "S", "Proveïdors", "Codi de proveïdor", "Proveedores", "Código de proveedor"},
        {"GREOS.DBF", "S", "Grups de despeses", "Codi de grup", "Grupos de gastos", "Código de grupo"},
    };
    return rows;
}

} // namespace install
