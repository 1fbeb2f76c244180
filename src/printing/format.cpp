/*
 * Reads a layout table into rows, applies the rows to a report form, and writes rows back to disk.
 * LlegeixFormat turns the table into FilaFormat values in table order, and AplicaFiles walks them,
 * changing controls the form has and creating missing labels and shapes. GravaFormat goes the
 * other way, building a new table beside the target and renaming it over the old one. Load, apply
 * and save failures handled here leave as a FormatError built by falla.
 */
#include "printing/format.h"

#include "core/camins.h"
#include "core/globals.h"
#include "dbf/table.h"
#include "ui/idioma.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace printing {

namespace {

// The enum value is used directly as the index, so the order of TipusFormat and of LayoutKinds()
// must agree.
const install::LayoutKind& kind(TipusFormat t) {
    return install::LayoutKinds().at(size_t(t));
}

QString q(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QString text(const char* ca, const char* es) {
    return ui::TextIdioma(QString::fromUtf8(ca), QString::fromUtf8(es));
}

// Being noreturn, it lets bandaDe dereference its pointer after the null check without another
// exit path.
[[noreturn]] void falla(const QString& nom, const QString& motiu) {
    throw FormatError(text("El format ", "El formato ").toStdString() + nom.toStdString() + ": " +
                      motiu.toStdString());
}

// Rounds to the nearest whole number, halves away from zero: 12.5 gives 13 and 250000 is held at
// 100000. NaN and infinity give 0.
int enter(const dbf::Table& t, int field) {
    const double v = t.value(field).toDouble();
    // Geometry is a few digits wide; anything else is a damaged row, kept within int.
    return std::isfinite(v) ? int(std::clamp(std::lround(v), -100000L, 100000L)) : 0;
}

// The fields a layout row is read from, looked up once per file.
struct Camps {
    // These numbers are positions in the table passed to the constructor, so a Camps must not be
    // reused with a table of another structure.
    int nom, banda, classe, tipus, visible, left, top, width, height, descCa, descEs, caption, font, size,
        ali, bold, ital, under, strike, shape, pen, autoSize, stretch;
    explicit Camps(const dbf::Table& t)
        : nom(t.fieldNo("CNOMCTL")), banda(t.fieldNo("CNOMBAND")), classe(t.fieldNo("CCLASCTL")),
          tipus(t.fieldNo("CTIPCAMP")), visible(t.fieldNo("LVISIBLE")), left(t.fieldNo("NLEFT")),
          top(t.fieldNo("NTOP")), width(t.fieldNo("NWIDTH")), height(t.fieldNo("NHEIGHT")),
          descCa(t.fieldNo("CDESCRIC")), descEs(t.fieldNo("CDESCRIE")), caption(t.fieldNo("CCAPTION")),
          font(t.fieldNo("CFNAME")), size(t.fieldNo("NFSIZE")), ali(t.fieldNo("CALI")),
          bold(t.fieldNo("LFBOLD")), ital(t.fieldNo("LFITAL")), under(t.fieldNo("LFUNDER")),
          strike(t.fieldNo("LFSTRIK")), shape(t.fieldNo("CSHAPE")), pen(t.fieldNo("NPENW")),
          autoSize(t.fieldNo("LAUTOSIZE")), stretch(t.fieldNo("LAUTOSTRE")) {}
};

// Copies the current record without judging it. Unknown classes, bands and pictures are dealt with
// later, when AplicaFiles uses the row.
FilaFormat llegeixFila(const dbf::Table& t, const Camps& c) {
    FilaFormat r;
    r.name = t.value(c.nom).toString();
    r.band = t.value(c.banda).toString();
    r.cls = t.value(c.classe).toString();
    r.rowKind = t.value(c.tipus).toString();
    r.visible = t.value(c.visible).toBool();
    r.left = enter(t, c.left);
    r.top = enter(t, c.top);
    r.width = enter(t, c.width);
    r.height = enter(t, c.height);
    r.descCa = t.value(c.descCa).toString();
    r.descEs = t.value(c.descEs).toString();
    r.caption = t.value(c.caption).toString();
    r.font = t.value(c.font).toString();
    r.fontSize = enter(t, c.size);
    r.align = t.value(c.ali).toString();
    r.bold = t.value(c.bold).toBool();
    r.italic = t.value(c.ital).toBool();
    r.underline = t.value(c.under).toBool();
    r.strike = t.value(c.strike).toBool();
    r.shape = t.value(c.shape).toString();
    r.penWidth = enter(t, c.pen);
    r.autoSize = t.value(c.autoSize).toBool();
    r.stretch = t.value(c.stretch).toBool();
    return r;
}

// Rows of any other class are skipped without an error. A class accepted here must either match a
// control of the form or be one that AplicaFiles can create, otherwise the layout is refused.
bool esClasse(const std::string& cls) {
    return cls == "TQRLabel" || cls == "TQRDBText" || cls == "TQRShape" || cls == "TQRBand" ||
           cls == "TImage";
}

void geometria(report::Element& e, const FilaFormat& f) {
    e.setVisible(f.visible);
    e.setGeometry(f.left, f.top, f.width, f.height);
}

// Label and data text alike: everything but the caption.
void aplicaText(report::TextElement& e, const FilaFormat& f) {
    geometria(e, f);
    // A size of 0 or less keeps the size the form gave the control. An alignment other than L, R
    // or C likewise keeps the form's, whereas the four style flags below are always overwritten.
    if (f.fontSize > 0) e.font.size = f.fontSize;
    if (f.align == "L") e.alignment = report::Alignment::Left;
    if (f.align == "R") e.alignment = report::Alignment::Right;
    if (f.align == "C") e.alignment = report::Alignment::Center;
    e.font.bold = f.bold;
    e.font.italic = f.italic;
    e.font.underline = f.underline;
    e.font.strikeOut = f.strike;
}

// Only labels take the row's caption. Data texts go straight to aplicaText, so a caption in their
// row has no effect.
void aplicaLabel(report::Label& l, const FilaFormat& f) {
    aplicaText(l, f);
    l.setCaption(f.caption);
}

void aplicaShape(report::Shape& s, const FilaFormat& f) {
    geometria(s, f);
    s.penWidth = f.penWidth;
    s.brush = QColor(); // an outline
    // The shape name is matched in any letter case, and an unknown name leaves the type the
    // control already had.
    const QString kind = q(f.shape);
    if (kind.compare("Rectangle", Qt::CaseInsensitive) == 0) s.shape = report::Shape::Type::Rectangle;
    if (kind.compare("HorLine", Qt::CaseInsensitive) == 0) s.shape = report::Shape::Type::HorLine;
    if (kind.compare("VertLine", Qt::CaseInsensitive) == 0) s.shape = report::Shape::Type::VertLine;
}

void aplicaImage(report::Image& im, const FilaFormat& f, const QString& nom) {
    im.setVisible(f.visible);
    // An empty caption keeps the picture already in the control. Otherwise the file is loaded even
    // when the row is hidden, so a bad picture stops the layout in both cases.
    if (!f.caption.empty()) {
        QString path = q(f.caption);
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // Only a missing file falls back to the logo. One that exists but cannot be loaded is an
        // error, as is a logo that cannot be loaded.
        if (!QFileInfo(path).isFile())
            path = core::Cami(core::G().DirPrograma, QStringLiteral("dbgen\\logo1.bmp"));
        if (!im.load(path))
            falla(nom, text("no es pot carregar el gràfic ", "no se puede cargar el gráfico ") + path);
    }
    im.setGeometry(f.left, f.top, f.width, f.height);
    im.autoSize = f.autoSize;
    im.stretch = f.stretch;
}

void aplicaBand(report::Band& b, const FilaFormat& f) {
    b.visible = f.visible;
    // A negative height becomes 0, so -5 gives a band of no height.
    b.setGeometry(f.left, f.top, f.width, std::max(0, f.height));
}

// The band a new label or line goes on; a name that is not a band of the form spoils the layout.
report::Band& bandaDe(report::Report& form, const FilaFormat& f, const QString& nom) {
    report::Component* c = form.findComponent(f.band);
    // The cast gives null both when no component has the name and when the one found is not a
    // band, so one check covers the two.
    auto* b = dynamic_cast<report::Band*>(c);
    if (!b)
        falla(nom, text("el control ", "el control ") + q(f.name) + text(" és sobre ", " está sobre ") +
                       q(f.band) +
                       text(", que no és cap banda del document", ", que no es ninguna banda del documento"));
    return *b;
}

} // namespace

QString NomTipusFormat(TipusFormat t) {
    return q(kind(t).kind);
}

QString PlantillaFormat(TipusFormat t) {
    return q(kind(t).templateFile);
}

QString DirFormat(TipusFormat t) {
    return core::Cami(core::G().DirPrograma, q(kind(t).directory));
}

QString FormatEmpresa(TipusFormat t) {
    const core::Globals& g = core::G();
    switch (t) {
    case TipusFormat::Factura:
        return g.FormatFactura;
    case TipusFormat::Albara:
        return g.FormatAlbara;
    case TipusFormat::Rebut:
        return g.FormatRebut;
    }
    return {};
}

// A company with no layout chosen for this kind gets "Estandard", so the result is never empty.
QString FormatActual(TipusFormat t) {
    const QString nom = FormatEmpresa(t);
    return nom.isEmpty() ? QStringLiteral("Estandard") : nom;
}

// Rows come back complete or not at all: an error halfway through the table discards those already
// read and becomes a FormatError carrying the original message.
std::vector<FilaFormat> LlegeixFormat(const QString& directori, const QString& arxiu) {
    std::vector<FilaFormat> files;
    try {
        dbf::Table t;
        t.open(directori.toStdString(), arxiu.toStdString());
        const Camps camps(t);
        for (t.first(); !t.eof(); t.next())
            files.push_back(llegeixFila(t, camps));
    } catch (const std::exception& e) {
        falla(arxiu, text("l'arxiu no es pot llegir (", "el archivo no se puede leer (") +
                         QString::fromUtf8(e.what()) + ")");
    }
    return files;
}

// Rows are applied one by one as they are met, so when a row throws, the changes of the rows
// before it stay in the form.
void AplicaFiles(report::Report& Form, const std::vector<FilaFormat>& files, const QString& nom) {
    for (const FilaFormat& f : files) {
        if (!esClasse(f.cls)) continue;
        if (report::Component* c = Form.findComponent(f.name)) {
            // The class of the control found decides how the row is applied, not the class written
            // in the row. This keeps each static_cast matched to the real type even if the two
            // differ.
            const std::string_view cls = c->className();
            if (cls == "TQRLabel")
                aplicaLabel(static_cast<report::Label&>(*c), f);
            else if (cls == "TQRDBText")
                aplicaText(static_cast<report::DataText&>(*c), f);
            else if (cls == "TQRShape")
                aplicaShape(static_cast<report::Shape&>(*c), f);
            else if (cls == "TImage")
                aplicaImage(static_cast<report::Image&>(*c), f, nom);
            else if (cls == "TQRBand")
                aplicaBand(static_cast<report::Band&>(*c), f);
            // A control found by name is never created again, and one of a class not handled above
            // is left untouched.
            continue;
        }
        if (f.cls == "TQRLabel") {
            report::Band& b = bandaDe(Form, f, nom);
            aplicaLabel(Form.create<report::Label>(f.name, &b), f);
        } else if (f.cls == "TQRShape") {
            report::Band& b = bandaDe(Form, f, nom);
            aplicaShape(Form.create<report::Shape>(f.name, &b), f);
        } else {
            // A data field, picture or band the form does not have: the layout was made for another
            // document, or is damaged.
            falla(nom, text("el document no té cap control ", "el documento no tiene ningún control ") +
                           q(f.name));
        }
    }
}

void AplicaFormat(report::Report& Form, const QString& Directory, const QString& FileName) {
    AplicaFiles(Form, LlegeixFormat(Directory, FileName), FileName);
}

// The kind is carried in the band field of the row named NOMFORMAT. The row name must match
// exactly, the kind in any letter case, and an empty list gives false.
bool EsFormatDe(const std::vector<FilaFormat>& files, TipusFormat t) {
    const QString tipus = NomTipusFormat(t);
    for (const FilaFormat& f : files)
        if (f.name == "NOMFORMAT" && q(f.band).compare(tipus, Qt::CaseInsensitive) == 0) return true;
    return false;
}

void GravaFormat(TipusFormat t, const QString& directori, const QString& arxiu,
                 const std::vector<FilaFormat>& files) {
    namespace fs = std::filesystem;
    const std::string dir = directori.toStdString();
    // The number is below 16777216, so it always fits six hex digits: 255 gives ZF0000ff.dbf. The
    // temporary file goes in the target directory so that the rename stays within one file system.
    const QString temporal = QStringLiteral("ZF%1.dbf")
                                 .arg(QRandomGenerator::global()->bounded(1u << 24), 6, 16, QLatin1Char('0'));
    const fs::path nou = fs::path(dir) / temporal.toStdString();
    try {
        std::vector<dbf::FieldDef> camps;
        {
            dbf::Table plantilla;
            plantilla.open(core::G().DirDbgen.str().toStdString(), PlantillaFormat(t).toStdString());
            // The new table takes its field structure from the kind's template, not from the file
            // being replaced.
            camps = plantilla.fields();
        }
        dbf::Table::createTable(dir, temporal.toStdString(), camps);
        {
            // The block ends the life of taula before the rename, so this object no longer holds
            // the file when it is moved.
            dbf::Table taula;
            taula.open(dir, temporal.toStdString(), dbf::OpenMode::Exclusive);
            for (const FilaFormat& f : files) {
                taula.append();
                for (const auto& [camp, valor] : install::LayoutRowFields(f))
                    taula.setValue(camp, valor);
                taula.post();
            }
        }
        // The old file (with the letter case it has on disk) is replaced in one step.
        fs::rename(nou, core::Cami(directori, arxiu).toStdString());
    } catch (const std::exception& e) {
        // The error_code form of remove does not throw on a file system error, so a failed
        // clean-up, or a temporary file that was never created, cannot hide the error being
        // reported.
        std::error_code ec;
        fs::remove(nou, ec);
        falla(arxiu,
              text("no s'ha pogut gravar (", "no se ha podido grabar (") + QString::fromUtf8(e.what()) + ")");
    }
}

// Outside Catalan, a label's hint replaces its caption, and a label without a hint keeps its own.
// aplicaLabel writes the same caption, so for a label with a hint the call made last decides the
// text.
void TradueixReport(report::Report& form) {
    if (ui::EsCatala()) return;
    for (report::Label* l : form.all<report::Label>())
        if (!l->hint.empty()) l->setCaption(l->hint);
}

} // namespace printing
