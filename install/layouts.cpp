#include "install/layouts.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace install {

namespace {

// Band widths: an A4 page (794 pixels) less the report's left margin (15 mm for invoices and
// delivery notes, 5 mm for receipts).
constexpr int kAmpleDocument = 737;
constexpr int kAmpleRebut = 775;

constexpr const char* kFont = "Arial";
constexpr int kMida = 10; // points, in every band unless a control says otherwise

struct Style {
    int size = kMida;
    const char* align = "L";
    bool bold = false, underline = false;
    bool visible = true;
};

LayoutRow band(const char* name, int top, int width, int height, const char* ca, const char* es) {
    LayoutRow r;
    r.name = name;
    r.cls = "TQRBand";
    r.rowKind = "B";
    r.visible = true;
    r.top = top;
    r.width = width;
    r.height = height;
    r.descCa = ca;
    r.descEs = es;
    r.font = kFont;
    r.fontSize = kMida;
    return r;
}

LayoutRow text(const char* name, const char* bandName, int l, int t, int w, int h, Style s) {
    LayoutRow r;
    r.name = name;
    r.band = bandName;
    r.visible = s.visible;
    r.left = l;
    r.top = t;
    r.width = w;
    r.height = h;
    r.font = kFont;
    r.fontSize = s.size;
    r.align = s.align;
    r.bold = s.bold;
    r.underline = s.underline;
    return r;
}

// A literal text: its Catalan caption, and its Spanish one for the designer.
LayoutRow literal(const char* name, const char* bandName, int l, int t, int w, int h, const char* ca,
                  const char* es, Style s = {}) {
    LayoutRow r = text(name, bandName, l, t, w, h, s);
    r.cls = "TQRLabel";
    r.rowKind = "L";
    r.caption = ca;
    r.descEs = es;
    return r;
}

// A data field (also a label the report fills in): the designer shows its description.
LayoutRow data(const char* name, const char* bandName, int l, int t, int w, int h, std::string ca,
               std::string es, Style s = {}) {
    LayoutRow r = text(name, bandName, l, t, w, h, s);
    r.cls = "TQRDBText";
    r.rowKind = "C";
    r.descCa = std::move(ca);
    r.descEs = std::move(es);
    return r;
}

LayoutRow shape(const char* name, const char* bandName, int l, int t, int w, int h, const char* kind) {
    LayoutRow r;
    r.name = name;
    r.band = bandName;
    r.cls = "TQRShape";
    r.rowKind = "R";
    r.visible = true;
    r.left = l;
    r.top = t;
    r.width = w;
    r.height = h;
    r.shape = kind;
    r.penWidth = 1;
    return r;
}

LayoutRow picture(const char* name, const char* bandName, int l, int t, int w, int h, bool visible,
                  bool autoSize, bool stretch) {
    LayoutRow r;
    r.name = name;
    r.band = bandName;
    r.cls = "TImage";
    r.rowKind = "G";
    r.visible = visible;
    r.left = l;
    r.top = t;
    r.width = w;
    r.height = h;
    r.autoSize = autoSize;
    r.stretch = stretch;
    return r;
}

LayoutRow signature(const char* kind) {
    LayoutRow r;
    r.name = "NOMFORMAT";
    r.band = kind;
    return r;
}

// The invoice and the delivery note share one report form design.
std::vector<LayoutRow> document(bool albara) {
    const std::string ca = albara ? "ALBARÀ->" : "FACTURA->";
    const std::string es = albara ? "ALBARÁN->" : "FACTURA->";
    const Style negreta{.bold = true};
    const Style titol{.bold = true, .underline = true};
    const Style dreta{.align = "R"};
    const Style centre{.align = "C"};
    const Style ocult{.visible = false};
    const Style empresa{.size = 8, .bold = true};

    std::vector<LayoutRow> r;
    r.push_back(signature(albara ? "FmtAlba" : "FmtFres"));
    r.push_back(band("Capcelera", 0, kAmpleDocument, 505, "Banda de Capcelera", "Banda de Cabecera"));
    r.push_back(band("Factura", 505, kAmpleDocument, 14, albara ? "Banda de l'albarà" : "Banda de la factura",
                     albara ? "Banda del albarán" : "Banda de la factura"));
    r.push_back(band("DetallArtic", 519, kAmpleDocument, 20, "Banda del detall", "Banda del detalle"));
    r.push_back(band("Peu", 539, kAmpleDocument, 212,
                     albara ? "Banda del Peu albarà" : "Banda del Peu factura",
                     albara ? "Banda del Pie albarán" : "Banda del Pie factura"));

    const char* cap = "Capcelera";
    r.push_back(picture("Logo1", cap, 16, 16, 200, 100, false, true, false));
    r.push_back(
        data("LNOMEMPRE", cap, 16, 128, 249, 14, "EMPRESA->NOM FISCAL", "EMPRESA->NOMBRE FISCAL", empresa));
    r.push_back(data("LDNIEMPRE", cap, 16, 144, 177, 14, "EMPRESA->CIF", "EMPRESA->CIF", empresa));
    r.push_back(data("LCODCLI", cap, 322, 176, 95, 14, "CLIENT->CODI", "CLIENTE->CÓDIGO", ocult));
    r.push_back(data("LNOMCLI", cap, 322, 192, 393, 14, "CLIENT->NOM", "CLIENTE->NOMBRE"));
    r.push_back(data("LADRECLI", cap, 322, 205, 393, 14, "CLIENT->ADREÇA", "CLIENTE->DIRECCIÓN"));
    r.push_back(data("LPOBLACLI", cap, 322, 218, 400, 14, "CLIENT->C.POSTAL I POBLACIÓ",
                     "CLIENTE->C.POSTAL Y POBLACIÓN"));
    r.push_back(data("LCOMARCLI", cap, 322, 231, 393, 16, "CLIENT->COMARCA", "CLIENTE->PROVINCIA"));
    r.push_back(data("LNIFCLI", cap, 322, 252, 316, 14, "CLIENT->NIF", "CLIENTE->NIF"));
    r.push_back(literal("LNumfra", cap, 22, 334, 106, 16, albara ? "Albarà Número:" : "Factura Número:",
                        albara ? "Albarán Número:" : "Factura Número:", titol));
    r.push_back(data("CNUMFRA", cap, 154, 333, 65, 17, ca + "NÚMERO", es + "NÚMERO"));
    r.push_back(literal("LData", cap, 22, 357, 33, 16, "Data:", "Fecha:", titol));
    r.push_back(data("CDATFRA", cap, 154, 357, 65, 17, ca + "DATA", es + "FECHA"));
    const char* concepte[] = {"CCONCEPTE1", "CCONCEPTE2", "CCONCEPTE3"};
    for (int k = 0; k < 3; ++k)
        r.push_back(data(concepte[k], cap, 19, 406 + 21 * k, 694, 17,
                         ca + "CONCEPTE " + std::to_string(k + 1), es + "CONCEPTO " + std::to_string(k + 1),
                         Style{.size = 12}));
    r.push_back(literal("Lunitats", cap, 17, 485, 52, 16, "Unitats", "Unidades", negreta));
    r.push_back(literal("LARTICLE", cap, 94, 485, 50, 16, "Article", "Artículo", negreta));
    r.push_back(literal("LNPREU", cap, 474, 485, 36, 16, "Preu", "Precio", negreta));
    r.push_back(literal("LNIMPORT", cap, 607, 485, albara ? 58 : 48, 16, "Import", "Importe", negreta));

    const char* det = "DetallArtic";
    r.push_back(data("CQUANT", det, 10, 0, 61, 17, "DETALL->QUANTITAT", "DETALLE->CANTIDAD", dreta));
    r.push_back(data("CCDESCRI", det, 99, 0, 331, 17, "DETALL->DESCRIPCIÓ", "DETALLE->DESCRIPCIÓN"));
    r.push_back(data("CNPREU", det, 434, 0, 71, 17, "DETALL->PREU", "DETALLE->PRECIO", dreta));
    r.push_back(data("CNIMPORT", det, 581, 0, 82, 17, "DETALL->IMPORT", "DETALLE->IMPORTE", dreta));
    r.push_back(
        data("CCODIART", det, 667, 0, 78, 17, "DETALL->CODI ARTICLE", "DETALLE->CÓDIGO ARTÍCULO", ocult));

    const char* peu = "Peu";
    r.push_back(literal("LBase", peu, 50, 0, 44, 16, "Base :", "Base :", Style{.align = "R", .bold = true}));
    r.push_back(literal("LPCIVA", peu, 104, 0, 49, 16, "% IVA", "% IVA", Style{.align = "C", .bold = true}));
    r.push_back(literal("LIVA", peu, 176, 0, 65, 16, "IVA:", "IVA:", Style{.align = "R", .bold = true}));
    r.push_back(literal("LPCRE", peu, 272, 0, 44, 16, "% R.E.", "% R.E.", negreta));
    r.push_back(literal("LRE", peu, 360, 0, 36, 16, "R.E.:", "R.E.:", negreta));
    const char* base[] = {"CNBase1", "cnbase2", "cnbase3"};
    for (int k = 0; k < 3; ++k) {
        const std::string n = std::to_string(k + 1);
        const int top = 24 + 16 * k;
        r.push_back(data(base[k], peu, 24, top, 73, 16, ca + "BASE " + n, es + "BASE " + n, dreta));
        r.push_back(
            data(("cxiva" + n).c_str(), peu, 104, top, 49, 16, ca + "% IVA " + n, es + "% IVA " + n, centre));
        r.push_back(data(("cniva" + n).c_str(), peu, k == 2 ? 184 : 176, top, 65, 16, ca + "IMPORT IVA " + n,
                         es + "IMPORTE IVA " + n, dreta));
        r.push_back(data(("cxreq" + n).c_str(), peu, k == 0 ? 266 : 256, top, 41, 16, ca + "% R.E. " + n,
                         es + "% R.E. " + n, dreta));
        r.push_back(data(("cnreq" + n).c_str(), peu, 320, top, 65, 16, ca + "IMPORT R.E. " + n,
                         es + "IMPORTE R.E. " + n, dreta));
    }
    r.push_back(literal("LDte", peu, 440, 8, 60, 16, "Dte:", "Dto.:", dreta));
    r.push_back(data("CXDTE", peu, 504, 8, 41, 16, ca + "% DESCOMPTE", es + "% DESCUENTO", dreta));
    r.push_back(
        data("cnimpdte", peu, 592, 8, 73, 16, ca + "IMPORT DESCOMPTE", es + "IMPORTE DESCUENTO", dreta));
    if (!albara) {
        r.push_back(literal("ldtepp", peu, 440, 24, 60, 16, "Dte. P.P.:", "Dto. P.P.:", dreta));
        r.push_back(
            data("cxdtepp", peu, 504, 24, 41, 16, ca + "% DESCOMPTE P.P.", es + "% DESCUENTO P.P.", dreta));
        r.push_back(data("cnimpdtpp", peu, 592, 24, 73, 16, ca + "IMPORT DESCOMPTE P.P.",
                         es + "IMPORTE DESCUENTO P.P.", dreta));
        r.push_back(literal("LXIRPF", peu, 440, 48, 60, 16, "% IRPF:", "% IRPF:", dreta));
        r.push_back(data("cxirpf", peu, 504, 48, 41, 16, ca + "% IRPF", es + "% IRPF", dreta));
        r.push_back(data("cnirpf", peu, 592, 48, 73, 16, ca + "IMPORT IRPF", es + "IMPORTE IRPF", dreta));
    }
    r.push_back(literal("LTOTAL", peu, 438, 72, 100, 16, albara ? "Total Albarà" : "Total Factura",
                        albara ? "Total Albarán" : "Total Factura",
                        Style{.align = "R", .bold = true, .underline = true}));
    r.push_back(data("cntotal", peu, 592, 72, 73, 16, ca + "TOTAL", es + "TOTAL", dreta));
    r.push_back(literal("LEuros", peu, 544, 96, 44, 16, "Euros:", "Euros:", dreta));
    r.push_back(data("LTEuros", peu, 617, 96, 48, 16, ca + "TOTAL EUROS", es + "TOTAL EUROS", dreta));
    r.push_back(data("cNOTAPEU", peu, 16, 112, 513, 16, ca + "NOTA AL PEU", es + "NOTA AL PIE"));
    return r;
}

std::vector<LayoutRow> rebut() {
    std::vector<LayoutRow> r;
    r.push_back(signature("FmtReb"));
    r.push_back(band("Titol", 0, kAmpleRebut, 664, "Banda del rebut", "Banda del recibo"));
    const char* b = "Titol";
    r.push_back(shape("LIN1", b, 32, 32, 649, 289, "Rectangle"));
    r.push_back(shape("LIN2", b, 200, 72, 480, 4, "HorLine"));
    r.push_back(shape("LIN3", b, 33, 200, 647, 4, "HorLine"));
    r.push_back(shape("LIN4", b, 200, 33, 4, 168, "VertLine"));
    r.push_back(shape("LIN5", b, 432, 200, 4, 120, "VertLine"));
    r.push_back(shape("LIN6", b, 552, 33, 4, 39, "VertLine"));
    r.push_back(picture("LOGO1", b, 40, 40, 153, 97, true, false, true));
    r.push_back(literal("QRLabel2", b, 216, 32, 150, 16, "Lloc d'expedició", "Localidad de expedición"));
    r.push_back(literal("QRLabel4", b, 424, 32, 40, 16, "Data:", "Fecha:"));
    r.push_back(literal("QRLabel3", b, 560, 32, 56, 16, "Import", "Importe"));
    r.push_back(
        data("LLocal", b, 216, 48, 193, 14, "REBUT->LLOC D'EXPEDICIÓ", "RECIBO->LOCALIDAD DE EXPEDICIÓN"));
    r.push_back(data("LblDatemi", b, 424, 48, 97, 14, "REBUT->DATA DE COBRAMENT", "RECIBO->FECHA DE COBRO"));
    r.push_back(
        data("LblImport", b, 600, 48, 57, 14, "REBUT->IMPORT", "RECIBO->IMPORTE", Style{.align = "R"}));
    r.push_back(literal("QRLabel1", b, 224, 96, 150, 16, "Rebut en concepte de:", "Recibo Nº:"));
    r.push_back(data("LblLIN1", b, 224, 120, 441, 14, "REBUT->CONCEPTE", "RECIBO->CONCEPTO"));
    r.push_back(data("LblNom", b, 56, 216, 345, 14, "CLIENT->NOM", "CLIENTE->NOMBRE"));
    r.push_back(data("LblAdreca", b, 56, 240, 345, 14, "CLIENT->ADREÇA", "CLIENTE->DIRECCIÓN"));
    r.push_back(data("LblPOBLA", b, 56, 264, 345, 14, "CLIENT->C.POSTAL I POBLACIÓ",
                     "CLIENTE->C.POSTAL Y POBLACIÓN"));
    r.push_back(data("LblNIF", b, 56, 288, 137, 14, "CLIENT->NIF", "CLIENTE->NIF"));
    return r;
}

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

} // namespace

std::vector<std::pair<std::string, dbf::Value>> LayoutRowFields(const LayoutRow& r) {
    return {
        {"CNOMCTL", r.name},     {"CNOMBAND", r.band},      {"CCLASCTL", r.cls},     {"CTIPCAMP", r.rowKind},
        {"LVISIBLE", r.visible}, {"NLEFT", r.left},         {"NTOP", r.top},         {"NWIDTH", r.width},
        {"NHEIGHT", r.height},   {"CDESCRIC", r.descCa},    {"CDESCRIE", r.descEs},  {"CCAPTION", r.caption},
        {"CFNAME", r.font},      {"NFSIZE", r.fontSize},    {"CALI", r.align},       {"LFBOLD", r.bold},
        {"LFITAL", r.italic},    {"LFUNDER", r.underline},  {"LFSTRIK", r.strike},   {"CSHAPE", r.shape},
        {"NPENW", r.penWidth},   {"LAUTOSIZE", r.autoSize}, {"LAUTOSTRE", r.stretch}};
}

const std::vector<LayoutKind>& LayoutKinds() {
    static const std::vector<LayoutKind> kinds = {
        {"FmtFres", "FmtFres.dbf", "Format"},
        {"FmtAlba", "FmtAlba.dbf", "Format/alba"},
        {"FmtReb", "FmtReb.dbf", "Format/reb"},
    };
    return kinds;
}

std::vector<LayoutRow> LayoutTemplateRows(std::string_view kind) {
    if (sameName(kind, "FmtFres")) return document(false);
    if (sameName(kind, "FmtAlba")) return document(true);
    if (sameName(kind, "FmtReb")) return rebut();
    throw std::invalid_argument("no print layout kind " + std::string(kind));
}

} // namespace install
