/*
 * Edits a print layout on screen: rows read from a layout table become bands and controls, and
 * what the user leaves on screen becomes rows again. Loading puts bands on at most six panels,
 * then controls on their bands; an own layout is laid over its template, matched by name. Entries
 * of controls_ pair a row with its widget: place, visibility and text are read back from the
 * widget, font, alignment and pen from the row. A right click opens the property dialog, which
 * updates both. FilesDisseny joins them for saving and for the test print.
 */
#include "printing/disseny.h"

#include "core/camins.h"
#include "core/dialegs.h"
#include "core/globals.h"
#include "core/ordres.h"
#include "printing/handles.h"
#include "printing/lfmreb.h"
#include "printing/llistats.h"
#include "printing/prop.h"
#include "printing/simpalba.h"
#include "report/font.h"
#include "ui/format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace printing {

namespace {

namespace T = TipusControlDisseny;

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

QString text(const char* ca, const char* es) {
    return ui::TextIdioma(QString::fromUtf8(ca), QString::fromUtf8(es));
}

const QColor kSilver(192, 192, 192);

struct Kind {
    const char* titolCa;
    const char* titolEs;
};
// The window titles of the three kinds, in TipusFormat's order.
constexpr Kind kTitols[] = {
    {"Disseny de factures ", "Diseño de facturas"},
    {"Disseny d'Albarans ", "Diseño de albaranes"},
    {"Disseny de rebuts ", "Diseño de recibos"},
};

// Pictures are ruled out by name, so that one which also passes as a QLabel is not saved or edited
// as a text.
bool esText(const QWidget* w) {
    return qobject_cast<const QLabel*>(w) && !qobject_cast<const ui::Image*>(w);
}
bool esImatge(const QWidget* w) {
    return qobject_cast<const ui::Image*>(w) != nullptr;
}
bool esLinia(const QWidget* w) {
    return dynamic_cast<const ShapeDisseny*>(w) != nullptr;
}

// A row without a family or a positive size shows in Arial 10. fontInforme uses the same defaults,
// so the size measured for a text agrees with the font it is shown in.
QFont fontDe(const FilaFormat& f) {
    QFont font = ui::VclFont(f.font.empty() ? QStringLiteral("Arial") : q(f.font),
                             f.fontSize > 0 ? f.fontSize : 10, f.bold, f.italic, f.underline);
    font.setStrikeOut(f.strike);
    return font;
}

// The font chosen in the dialog into the row; the row keeps its own family name while the family
// chosen is the one that family stands for on this system ("Arial" for Liberation Sans).
void posaFont(FilaFormat& f, const QFont& font) {
    if (ui::MapFontFamily(q(f.font)) != font.family()) f.font = font.family().toStdString();
    // Qt gives a point size of -1 for a font set in pixels; its pixels are then converted at 96
    // per inch, so 16 pixels become 16 * 72 / 96 = 12 points.
    f.fontSize = font.pointSize() > 0 ? font.pointSize() : int(std::lround(font.pixelSize() * 72.0 / 96.0));
    f.bold = font.bold();
    f.italic = font.italic();
    f.underline = font.underline();
    f.strike = font.strikeOut();
}

void copiaFont(FilaFormat& a, const FilaFormat& de) {
    a.font = de.font;
    a.fontSize = de.fontSize;
    a.bold = de.bold;
    a.italic = de.italic;
    a.underline = de.underline;
    a.strike = de.strike;
}

// Positions in the alignment box: 0 left, 1 right, 2 centre, with left for an empty or unknown
// value. The alineacions table in obrePropietats turns them back and must keep the same order.
int indexAlineacio(const std::string& a) {
    return a == "R" ? 1 : a == "C" ? 2 : 0;
}

report::Font fontInforme(const FilaFormat& f) {
    report::Font r;
    r.family = f.font.empty() ? "Arial" : f.font;
    r.size = f.fontSize > 0 ? f.fontSize : 10;
    r.bold = f.bold;
    r.italic = f.italic;
    r.underline = f.underline;
    r.strikeOut = f.strike;
    return r;
}

// Presses and releases on the designer's controls and bands go to its handlers, and stop there.
class Ratoli : public QObject {
public:
    explicit Ratoli(TFrmDisseny* d) : QObject(d), d_(d) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        const QEvent::Type t = e->type();
        if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease &&
            t != QEvent::MouseButtonDblClick)
            return false;
        auto* w = qobject_cast<QWidget*>(o);
        auto* m = static_cast<QMouseEvent*>(e);
        // An exception must not leave a Qt event handler, so the designer's handlers run inside
        // ui::Protect.
        ui::Protect([&] {
            // Bands react to the release alone. For controls a double click counts as a press,
            // since it falls into the last branch.
            if (auto* panel = qobject_cast<ui::Panel*>(w)) {
                if (t == QEvent::MouseButtonRelease)
                    d_->Panel1MouseUp(panel, m->button(), m->globalPosition().toPoint());
            } else if (t == QEvent::MouseButtonRelease) {
                d_->Edit1MouseUp(w, m->button());
            } else {
                d_->Edit1MouseDown(w, m->button());
            }
        });
        // The event ends here; otherwise a right click on a control could go on to its band and
        // open the band's menu too.
        return true;
    }

private:
    TFrmDisseny* d_;
};

// The test print's layout: a name of its own in the kind's directory, taken exclusively, and
// removed on every way out.
class ArxiuProva {
public:
    explicit ArxiuProva(const QString& dir) {
        for (int i = 0; i < 50 && nom_.isEmpty(); ++i) {
            // Six hexadecimal digits, padded with zeros, make a name of exactly 12 characters, the
            // most a layout name may have: 255 gives Zp0000ff.dbf.
            const QString n =
                QStringLiteral("Zp%1.dbf")
                    .arg(QRandomGenerator::global()->bounded(1u << 24), 6, 16, QLatin1Char('0'));
            if (QFileInfo::exists(core::Cami(dir, n))) continue;
            QFile f(dir + "/" + n);
            // NewOnly makes the opening fail when the file has appeared since the check above, so
            // two runs cannot take the same name. The empty file stays as the reservation until
            // GravaDisseny writes the layout under that name.
            if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) continue;
            nom_ = n;
            cami_ = f.fileName();
        }
        if (nom_.isEmpty())
            throw ui::Exception(
                text("No es pot crear el format de prova a ", "No se puede crear el formato de prueba en ") +
                QDir::toNativeSeparators(dir));
    }
    ~ArxiuProva() { QFile::remove(cami_); }
    ArxiuProva(const ArxiuProva&) = delete;
    ArxiuProva& operator=(const ArxiuProva&) = delete;
    const QString& nom() const { return nom_; }

private:
    QString nom_, cami_;
};

// A value replaced for a while, put back on every way out.
template <class V> class Canvi {
public:
    // Keeps a reference, so the variable must outlive this object. Several in one scope are put
    // back in the reverse of the order they were declared in.
    Canvi(V& v, V nou) : v_(v), antic_(std::exchange(v, std::move(nou))) {}
    ~Canvi() { v_ = std::move(antic_); }
    Canvi(const Canvi&) = delete;
    Canvi& operator=(const Canvi&) = delete;

private:
    V& v_;
    V antic_;
};

} // namespace

ShapeDisseny::ShapeDisseny(QWidget* parent) : QWidget(parent) {
    // Nothing is erased behind the shape, so the colour of the band shows around the line and
    // inside the rectangle.
    setAttribute(Qt::WA_NoSystemBackground);
}

void ShapeDisseny::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int pen = std::max(1, PenWidth);
    p.setPen(QPen(Qt::black, pen, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    // The tag chooses the figure; carregaControl and obrePropietats set it. Any other value draws
    // a horizontal line.
    switch (ui::tag(this)) {
    case T::LiniaVertical:
        p.drawLine(QPointF(width() / 2.0, 0), QPointF(width() / 2.0, height()));
        break;
    case T::Rectangle:
        // The outline is moved in by half the pen so that its whole thickness stays inside the
        // widget. With a pen of 4 in a 100 x 20 widget the rectangle starts at 2,2 and measures 96
        // x 16, and its stroke reaches exactly the edges.
        p.drawRect(QRectF(pen / 2.0, pen / 2.0, std::max(0, width() - pen), std::max(0, height() - pen)));
        break;
    default:
        p.drawLine(QPointF(0, height() / 2.0), QPointF(width(), height() / 2.0));
        break;
    }
}

TFrmDisseny::TFrmDisseny(TipusFormat tipus, QWidget* parent) : ui::Form(parent), Tipus(tipus) {
    setObjectName("FrmDisseny");
    // The kind is used as an index, so kTitols needs one row per value of TipusFormat, in the same
    // order.
    const Kind& k = kTitols[int(tipus)];
    TitolDisseny = text(k.titolCa, k.titolEs);
    setCaption(TitolDisseny);
    HelpContext = 91;
    setPosition(ui::FormPosition::poScreenCenter);

    QMenuBar* menu = ui::NewMainMenu(this, "MainMenu1");
    Format1 = ui::NewMenu(menu, "Format1", "&Format", "&Formato");
    Nou1 = ui::NewMenuItem(Format1, "Nou1", "&Nou", "&Nuevo");
    Obrir1 = ui::NewMenuItem(Format1, "Obrir1", "&Obrir", "&Abrir");
    Gravar1 = ui::NewMenuItem(Format1, "Gravar1", "&Gravar", "&Grabar");
    Gravarcom1 = ui::NewMenuItem(Format1, "Gravarcom1", "Gravar com", "&Grabar como");
    ui::NewMenuSeparator(Format1);
    Sortir1 = ui::NewMenuItem(Format1, "Sortir1", "&Sortir", "&Salir");
    Recuperar1 = ui::NewMenu(menu, "Recuperar1", "&Recuperar");
    Provar1 = new ui::MenuItem(menu);
    Provar1->setObjectName("Provar1");
    Provar1->setText("&Provar ");
    ui::setHint(Provar1, "&Probar");
    // Off until carregat() runs, as there is nothing to print before a layout is loaded.
    Provar1->setEnabled(false);
    menu->addAction(Provar1);
    setClientSize(600, 475);

    scroll_ = new QScrollArea(Client());
    scroll_->setObjectName("Scroll");
    fons_ = new QWidget;
    fons_->setObjectName("Fons");
    scroll_->setWidget(fons_);
    auto* layout = new QVBoxLayout(Client());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);

    // Created before the panels and controls, which install it as their event filter.
    ratoli_ = new Ratoli(this);
    const char* noms[] = {"Panel1", "Panel2", "Panel3", "Panel4", "Panel5", "Panel6"};
    for (int i = 0; i < 6; ++i) {
        // The places given here are provisional, one panel every 60 pixels (the third at 8 + 60 *
        // 2 = 128). CarregaBand sets the real bounds and shows the panel, so a panel without a
        // band stays hidden.
        ui::Panel* p = ui::NewPanel(fons_, noms[i], {8, 8 + 60 * i, 585, 57});
        p->setBevelOuter(ui::BevelCut::bvNone);
        p->setColor(i % 2 == 0 ? QColor(Qt::white) : QColor(0, 255, 255));
        p->hide();
        p->installEventFilter(ratoli_);
        Panels[size_t(i)] = p;
    }
    Panel1 = Panels[0], Panel2 = Panels[1], Panel3 = Panels[2];
    Panel4 = Panels[3], Panel5 = Panels[4], Panel6 = Panels[5];

    StretchHandle1 = new TStretchHandle(fons_);
    StretchHandle1->setObjectName("StretchHandle1");
    StretchHandle1->setGridX(1);
    StretchHandle1->setGridY(1);

    PanelMenu = ui::NewPopupMenu(this, "PanelMenu");
    PropietatsBanda1 =
        ui::NewMenuItem(PanelMenu, "PropietatsBanda1", "Propietats Banda", "Propiedades Banda");
    AfegirTexte1 = ui::NewMenuItem(PanelMenu, "AfegirTexte1", "Afegir Texte", "Añadir Texto");
    AfegirLinia1 = ui::NewMenuItem(PanelMenu, "AfegirLinia1", "Afegir Linia", "Añadir línea");

    OpenDialog1 = new ui::FileDialog(false, this);
    OpenDialog1->Title = "Obrir Format";
    OpenDialog1->Filter = "Format|*.dbf";
    SaveDialog1 = new ui::FileDialog(true, this);
    SaveDialog1->Title = "Salvar Format com";
    SaveDialog1->Filter = "Format|*.dbf";
    SaveDialog1->DefaultExt = "dbf";
    SaveDialog1->OverwritePrompt = true;

    FrmProp = new TFrmProp(this);
    mesura_ = std::make_unique<report::TextMeasurer>();

    OnShow = [this] { FormShow(); };
    // Each way of closing passes here, Sortir included. Modificat must therefore be set by every
    // change and cleared only when nothing would be lost.
    OnCloseQuery = [this](bool& canClose) {
        if (Modificat && ui::PreguntaPerdre() == ui::mrNo) canClose = false;
    };
    Nou1->OnClick = [this] { Nou1Click(); };
    Obrir1->OnClick = [this] { Obrir1Click(); };
    Gravar1->OnClick = [this] { Gravar1Click(); };
    Gravarcom1->OnClick = [this] { Gravarcom1Click(); };
    Sortir1->OnClick = [this] { Sortir1Click(); };
    Provar1->OnClick = [this] { Provar1Click(); };
    PropietatsBanda1->OnClick = [this] { PropietatsBanda1Click(); };
    AfegirTexte1->OnClick = [this] { AfegirTexte1Click(); };
    AfegirLinia1->OnClick = [this] { AfegirLinia1Click(); };
    StretchHandle1->OnMouseUp = [this](Qt::MouseButton b, ui::TShiftState, int, int) {
        StretchHandle1MouseUp(b);
    };
    // A nudge with the arrow keys changes the layout as much as a drag does.
    StretchHandle1->OnKeyDown = [this](ui::Word& key, ui::TShiftState) {
        if (key == ui::VK_UP || key == ui::VK_DOWN || key == ui::VK_LEFT || key == ui::VK_RIGHT)
            Modificat = true;
    };
}

TFrmDisseny::~TFrmDisseny() = default;

void TFrmDisseny::FormShow() {
    ui::TradueixForm(this);
    GravantProva = false;
    CarregantPlantilla = false;
    setCaption(TitolDisseny);
    ui::TradueixForm(FrmProp);
    if (!ui::EsCatala()) FrmProp->ItemsCastella();
    // Whatever was loaded or set before the window shows counts as unchanged.
    Modificat = false;
}

// ---- Loading

bool TFrmDisseny::formatValid(const std::vector<FilaFormat>& files) {
    // Callers run this check before they touch the screen, so a refused file leaves the controls
    // and bands as they were.
    if (EsFormatDe(files, Tipus)) return true;
    ui::MessageDlg(text("Arxiu de format no vàlid.", "Archivo de formato no válido."),
                   ui::MsgDlgType::mtError, ui::mbOK);
    // Nothing of the file was taken: there is nothing to lose.
    Modificat = false;
    // With Modificat already cleared, the close query does not ask about lost changes.
    Close();
    return false;
}

bool TFrmDisseny::CarregaDisseny(const QString& Directory, const QString& FileName, bool NewLayout) {
    // With NewLayout the file replaces what is on screen; without it, its rows are laid over the
    // bands and controls already there. The path is noted only after a successful load, because
    // Gravar1Click compares it with the layout's name.
    const std::vector<FilaFormat> files = LlegeixFormat(Directory, FileName);
    if (!formatValid(files)) return false;
    CarregaFiles(files, NewLayout);
    taulaActual_ = core::Cami(Directory, FileName);
    return true;
}

void TFrmDisseny::buida() {
    // The handle lets go first, as the control it surrounds may be among those deleted next.
    StretchHandle1->Detach();
    for (ControlDisseny& c : controls_)
        delete c.widget.data();
    controls_.clear();
    bandesSensePanell_.clear();
    LlistaBandes.clear();
    LlistaGrafics.clear();
    // actions() returns a list of its own, so entries can be taken out of the menu while it is
    // walked. Their object names are "Rec" plus the control's name, hence mid(3): "RecLUSR5" gives
    // "LUSR5".
    for (QAction* a : Recuperar1->actions())
        treuRecuperar(a->objectName().mid(3));
    for (ui::Panel* p : Panels)
        p->hide();
    // The menu commands that add to a band do nothing until a band is chosen again.
    BandaActual = nullptr;
}

void TFrmDisseny::CarregaFiles(const std::vector<FilaFormat>& files, bool nou) {
    // Two passes share this method. The first, with `nou`, empties the designer and numbers the
    // bands in row order; a later one without it finds them by name and overrides what the first
    // one placed.
    if (nou) buida();
    for (const FilaFormat& f : files) {
        if (f.cls != "TQRBand") continue;
        const QString nom = q(f.name);
        if (nou) LlistaBandes << nom;
        // The panel number counts from 1. The third band row of a new layout gives 3 and goes to
        // Panel3; in a later pass the same band is found at index 2 and gives 3 again. A name not
        // in the list gives -1 + 1 = 0, and a seventh band gives 7: neither has a panel.
        const int k = nou ? int(LlistaBandes.size()) : int(LlistaBandes.indexOf(nom)) + 1;
        if (k >= 1 && k <= 6) {
            CarregaBand(Panels[size_t(k - 1)], f);
            continue;
        }
        // No panel: the band is written back as it was read.
        auto kept = std::find_if(bandesSensePanell_.begin(), bandesSensePanell_.end(),
                                 [&](const FilaFormat& b) { return b.name == f.name; });
        if (kept != bandesSensePanell_.end())
            *kept = f;
        else
            bandesSensePanell_.push_back(f);
    }
    // Counts the lines of this file alone: after a template and then an own layout, it holds the
    // number of lines in the own layout.
    ComptadorLinies = 0;
    // Controls come after all the bands, because panelDe finds a panel only once its band is
    // listed and shown.
    for (const FilaFormat& f : files)
        carregaControl(f);
    ajustaFons();
}

// The panel is shown even when the row says the band is not visible, so that it can be edited; the
// flag itself stays in bandes_ and is saved from there. The description lives in the hint, from
// which the property dialog and FilesDisseny take it.
void TFrmDisseny::CarregaBand(ui::Panel* panel, const FilaFormat& f) {
    panel->setGeometry(f.left, f.top, f.width, f.height);
    const bool castella = !ui::EsCatala() && !f.descEs.empty();
    ui::setHint(panel, q(castella ? f.descEs : f.descCa));
    panel->setToolTip(ui::hint(panel));
    bandes_[size_t(numPanel(panel) - 1)] = f;
    panel->show();
}

void TFrmDisseny::carregaControl(const FilaFormat& f) {
    const bool text = f.cls == "TQRLabel" || f.cls == "TQRDBText";
    const bool linia = f.cls == "TQRShape";
    const bool imatge = f.cls == "TImage";
    // Leaves out bands, already handled by CarregaFiles, and rows of any other class, such as the
    // NOMFORMAT signature.
    if (!text && !linia && !imatge) return;
    if (linia) ++ComptadorLinies;

    // The name is the identity of a control: a second row with the same name updates the existing
    // entry instead of adding another.
    auto it = std::find_if(controls_.begin(), controls_.end(),
                           [&](const ControlDisseny& c) { return c.fila.name == f.name; });
    ControlDisseny* c = it != controls_.end() ? &*it : nullptr;
    ui::Panel* panel = panelDe(f.band);
    QWidget* w = c ? c->widget.data() : nullptr;
    // A control of another kind under the name, or one whose band has no panel, goes.
    const bool mateixTipus = w && (text ? esText(w) : linia ? esLinia(w) : esImatge(w));
    if (w && (!mateixTipus || !panel)) {
        // Detached before the delete, so the handle is never left around a widget that is gone.
        if (StretchHandle1->AttachedControl() == w) StretchHandle1->Detach();
        treuRecuperar(q(f.name));
        delete w;
        w = nullptr;
    }
    if (!c) {
        controls_.push_back({});
        c = &controls_.back();
    }
    c->fila = f;
    if (!panel) {
        // FilesDisseny writes an entry without a widget from its row, so a control of a band that
        // has no panel survives a save.
        c->widget = nullptr; // not shown, and kept as read
        return;
    }
    if (!w) {
        w = nouControl(f, panel);
        c->widget = w;
    } else if (w->parentWidget() != panel) {
        // Qt hides a widget when it gets a new parent; the visibility step at the end shows it
        // again if the row wants it shown.
        w->setParent(panel);
    }

    QString caption = q(f.name);
    if (text) {
        ui::setTag(w, f.rowKind == "C" ? T::CampDades : T::TextFix);
        caption = q(f.rowKind == "C" ? f.descCa : f.caption);
        // Only template rows give way to their Spanish description. A saved layout already has the
        // text that was on screen, in descCa for a data field or in caption for a fixed text, and
        // is shown as stored.
        if (CarregantPlantilla && !ui::EsCatala() && !f.descEs.empty()) caption = q(f.descEs);
        static_cast<QLabel*>(w)->setText(caption);
    } else if (linia) {
        // Compared in capitals, so "VertLine" and "VERTLINE" are the same; an empty or unknown
        // shape becomes a horizontal line.
        const QString kind = q(f.shape).toUpper();
        ui::setTag(w, kind == "RECTANGLE"  ? T::Rectangle
                      : kind == "VERTLINE" ? T::LiniaVertical
                                           : T::LiniaHoritzontal);
    }
    w->setGeometry(f.left, f.top, f.width, f.height);
    aspecte(*c);
    if (imatge) {
        // For a picture the tag is an index into LlistaGrafics, not a control type. Each load
        // appends a path: a picture given index 0 by the template gets index 1 when the own layout
        // names it again. The list shrinks only in buida(), together with the controls, so the
        // tags stay in range.
        LlistaGrafics << q(f.caption);
        ui::setTag(w, int(LlistaGrafics.size()) - 1);
        carregaGrafic(w, q(f.caption), f.autoSize);
    }
    // The template may have hidden a control that the own layout shows, so its entry in the
    // recover menu goes; a hidden control gets an entry, the user's way to bring it back.
    if (f.visible) {
        w->show();
        treuRecuperar(q(f.name));
    } else {
        amaga(w, caption);
    }
}

QWidget* TFrmDisseny::nouControl(const FilaFormat& f, ui::Panel* panel) {
    QWidget* w = nullptr;
    if (f.cls == "TQRShape") {
        w = new ShapeDisseny(panel);
    } else if (f.cls == "TImage") {
        w = new ui::Image(panel);
    } else {
        auto* l = new QLabel(panel);
        // Plain text, so that a caption with angle brackets is shown as typed and not read as
        // markup.
        l->setTextFormat(Qt::PlainText);
        // Filling the background makes the whole rectangle of the text visible on its band, empty
        // parts included.
        l->setAutoFillBackground(true);
        QPalette p = l->palette();
        p.setColor(QPalette::Window, kSilver);
        l->setPalette(p);
        w = l;
    }
    // The object name ties the widget to its row: Control() searches by it, the recover menu
    // builds its entries from it and FilesDisseny saves it as the row's name.
    w->setObjectName(q(f.name));
    w->installEventFilter(ratoli_);
    return w;
}

// Shows a control as its row says: font and alignment of texts, pen of lines, stretch of pictures.
void TFrmDisseny::aspecte(ControlDisseny& c) {
    QWidget* w = c.widget.data();
    const FilaFormat& f = c.fila;
    if (auto* l = qobject_cast<QLabel*>(w); l && esText(w)) {
        l->setFont(fontDe(f));
        const Qt::Alignment h = f.align == "R"   ? Qt::AlignRight
                                : f.align == "C" ? Qt::AlignHCenter
                                                 : Qt::AlignLeft;
        l->setAlignment(h | Qt::AlignTop);
    } else if (auto* s = dynamic_cast<ShapeDisseny*>(w)) {
        s->PenWidth = f.penWidth;
        s->update();
    } else if (auto* im = qobject_cast<ui::Image*>(w)) {
        im->setStretch(f.stretch);
    }
}

void TFrmDisseny::carregaGrafic(QWidget* w, const QString& path, bool autoSize) {
    auto* im = qobject_cast<ui::Image*>(w);
    if (!im || path.isEmpty()) return;
    QString cami = path;
    // Stored paths may use backslashes. Only this local copy is changed, or replaced by the
    // default logo when the file is missing; LlistaGrafics keeps the path as stored, and that is
    // what gets saved.
    cami.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!QFileInfo(cami).isFile())
        cami = core::Cami(core::G().DirPrograma, QStringLiteral("dbgen\\logo1.bmp"));
    // A picture that cannot be read leaves the control empty; printing reports it.
    im->LoadFromFile(cami);
    // With autoSize the picture's own size wins over the size in the row.
    if (autoSize && !im->IsEmpty()) im->resize(im->pixmap().size());
}

void TFrmDisseny::ajustaFons() {
    QRect r(0, 0, 1, 1);
    // isHidden() tells whether the panel itself was hidden. isVisible() would be false for all
    // panels while the window is not shown yet, and a layout can be loaded before that.
    for (ui::Panel* p : Panels)
        if (!p->isHidden()) r = r.united(p->geometry());
    // QRect::right() is the last pixel inside, so adding 9 leaves a margin of 8: a band at 8 with
    // a width of 585 ends at pixel 592, and the background becomes 601 wide.
    fons_->resize(r.right() + 9, r.bottom() + 9);
}

// Null when the band is unknown, comes after the sixth or has its panel hidden; carregaControl
// then keeps the row without a widget.
ui::Panel* TFrmDisseny::panelDe(const std::string& banda) const {
    const qsizetype k = LlistaBandes.indexOf(q(banda));
    if (k < 0 || k >= 6 || Panels[size_t(k)]->isHidden()) return nullptr;
    return Panels[size_t(k)];
}

// Counts from 1, with 0 for a widget that is not a panel. Callers subtract 1, and
// LlistaBandes.value(-1) then gives an empty name instead of failing.
int TFrmDisseny::numPanel(const QWidget* panel) const {
    for (size_t i = 0; i < Panels.size(); ++i)
        if (Panels[i] == panel) return int(i) + 1;
    return 0;
}

// Null for a null control or one without an entry, which lets obrePropietats be called with
// whatever the handle holds, nothing included.
TFrmDisseny::ControlDisseny* TFrmDisseny::entrada(const QWidget* control) {
    for (ControlDisseny& c : controls_)
        if (control && c.widget == control) return &c;
    return nullptr;
}

// Finds hidden controls as well, which Recupera relies on; entries without a widget are passed
// over.
QWidget* TFrmDisseny::Control(const QString& name) const {
    for (const ControlDisseny& c : controls_)
        if (c.widget && c.widget->objectName() == name) return c.widget.data();
    return nullptr;
}

// One window works on one layout: after a load, neither a new one nor another file can be opened
// in it.
void TFrmDisseny::carregat() {
    Nou1->setEnabled(false);
    Obrir1->setEnabled(false);
    Provar1->setEnabled(true);
}

// ---- Menu

void TFrmDisseny::Nou1Click() {
    // The template is read before the caption changes: a missing one changes nothing.
    const std::vector<FilaFormat> plantilla = LlegeixFormat(core::G().DirDbgen, PlantillaFormat(Tipus));
    if (!formatValid(plantilla)) return;
    setCaption(TitolDisseny + text(": Nou", ": Nuevo"));
    {
        // In a block of its own, so the flag is back to its old value before anything else is
        // loaded, even when loading throws.
        Canvi<bool> carregant(CarregantPlantilla, true);
        CarregaFiles(plantilla, true);
    }
    // The template's path differs from that of any saved layout, so Gravar1Click asks for a name
    // instead of writing over the template.
    taulaActual_ = core::Cami(core::G().DirDbgen, PlantillaFormat(Tipus));
    carregat();
}

// Drops the directory and leaves the name in `nom` even when it is refused, for the message.
// "Factura1.dbf" has 12 characters and passes; "Factura10.dbf" has 13 and does not. `triat` and
// `nom` may be the same variable, since the first is read before the second is written.
bool TFrmDisseny::nomArxiu(const QString& triat, QString& nom) const {
    nom = QFileInfo(triat).fileName();
    // The company keeps the name in 12 characters: a longer one would name another file.
    if (nom.size() <= 12 && !nom.isEmpty()) return true;
    core::MissatgeError(text("El nom del format pot tenir com a màxim 12 caràcters: ",
                             "El nombre del formato puede tener como máximo 12 caracteres: ") +
                        nom);
    return false;
}

void TFrmDisseny::Obrir1Click() {
    const QString dir = DirFormat(Tipus);
    OpenDialog1->InitialDir = dir;
    if (!OpenDialog1->Execute()) return;
    QString nom;
    if (!nomArxiu(OpenDialog1->FileName, nom)) return;
    // Layouts are named by the company in their kind's directory; one picked elsewhere is not one.
    const QFileInfo triat(OpenDialog1->FileName);
    // Canonical paths are compared, so links or ".." in the chosen path do not make the right
    // directory look like another one.
    if (triat.isAbsolute() &&
        QFileInfo(triat.absolutePath()).canonicalFilePath() != QFileInfo(dir).canonicalFilePath()) {
        core::MissatgeError(
            text("Els formats s'obren de la carpeta ", "Los formatos se abren de la carpeta ") +
            QDir::toNativeSeparators(dir));
        return;
    }
    // Both tables are read and checked before anything on screen changes.
    const std::vector<FilaFormat> disseny = LlegeixFormat(dir, nom);
    if (!formatValid(disseny)) return;
    const std::vector<FilaFormat> plantilla = LlegeixFormat(core::G().DirDbgen, PlantillaFormat(Tipus));
    if (!formatValid(plantilla)) return;
    {
        Canvi<bool> carregant(CarregantPlantilla, true);
        CarregaFiles(plantilla, true);
    }
    ArxiuFormat = nom;
    setCaption(TitolDisseny + " : " + ArxiuFormat);
    // Laid over the template: rows with a known name replace the template's settings, and controls
    // that the layout lacks stay as the template gives them.
    CarregaFiles(disseny, false);
    taulaActual_ = core::Cami(dir, nom);
    carregat();
}

void TFrmDisseny::Gravar1Click() {
    // Saves without asking only when the rows on screen were loaded from, or last saved to, the
    // file that ArxiuFormat names. Otherwise, as with a new layout, the user chooses the name.
    if (!ArxiuFormat.isEmpty() &&
        taulaActual_.compare(core::Cami(DirFormat(Tipus), ArxiuFormat), Qt::CaseInsensitive) == 0) {
        GravaDisseny();
        return;
    }
    Gravarcom1Click();
}

void TFrmDisseny::Gravarcom1Click() {
    GravantProva = false;
    SaveDialog1->InitialDir = DirFormat(Tipus);
    SaveDialog1->FileName = ArxiuFormat;
    if (!SaveDialog1->Execute()) return;
    QString nom = QFileInfo(SaveDialog1->FileName).fileName();
    // A name typed without an extension gets one before the length check, so "Client" is judged as
    // "Client.dbf", 10 characters.
    if (!nom.isEmpty() && QFileInfo(nom).suffix().isEmpty()) nom += ".dbf";
    if (!nomArxiu(nom, nom)) return;
    ArxiuFormat = nom;
    setCaption(TitolDisseny + " : " + ArxiuFormat);
    GravaDisseny();
}

void TFrmDisseny::Sortir1Click() {
    Close();
}

// Builds the whole table anew in a fixed order: the signature with the kind, the bands on panels,
// the bands kept without a panel and then the controls. Nothing on screen changes, so it serves
// both a save and a test print.
std::vector<FilaFormat> TFrmDisseny::FilesDisseny() const {
    std::vector<FilaFormat> files;
    FilaFormat signatura;
    signatura.name = "NOMFORMAT";
    signatura.band = NomTipusFormat(Tipus).toStdString();
    files.push_back(signatura);
    for (size_t i = 0; i < Panels.size(); ++i) {
        const ui::Panel* p = Panels[i];
        if (p->isHidden() || int(i) >= LlistaBandes.size()) continue;
        FilaFormat b;
        b.name = LlistaBandes[qsizetype(i)].toStdString();
        b.cls = "TQRBand";
        b.rowKind = "B";
        // Taken from the row, because the panel is shown whatever this flag says.
        b.visible = bandes_[i].visible;
        b.left = p->x();
        b.top = p->y();
        b.width = p->width();
        b.height = p->height();
        b.descCa = ui::hint(p).toStdString();
        copiaFont(b, bandes_[i]);
        files.push_back(b);
    }
    files.insert(files.end(), bandesSensePanell_.begin(), bandesSensePanell_.end());

    for (const ControlDisseny& c : controls_) {
        const QWidget* w = c.widget.data();
        // Never placed on a panel, so there is no screen state to read: the row goes back as it
        // came.
        if (!w) {
            files.push_back(c.fila);
            continue;
        }
        const FilaFormat& f = c.fila;
        FilaFormat r;
        r.name = w->objectName().toStdString();
        // The band is the one whose panel holds the widget: on Panel2, numPanel gives 2 and the
        // name is the second in LlistaBandes.
        r.band = LlistaBandes.value(numPanel(w->parentWidget()) - 1).toStdString();
        // A control inside a window that is not shown still counts as visible here, as only its
        // own hiding matters.
        r.visible = !w->isHidden();
        r.left = w->x();
        r.top = w->y();
        r.width = w->width();
        r.height = w->height();
        // Its meaning depends on the widget: the control type for texts and lines, the index into
        // LlistaGrafics for pictures. Test the widget's class before using it.
        const int tag = ui::tag(w);
        if (esText(w)) {
            const QString t = static_cast<const QLabel*>(w)->text();
            r.cls = tag == T::CampDades ? "TQRDBText" : "TQRLabel";
            r.rowKind = tag == T::CampDades ? "C" : "L";
            (tag == T::CampDades ? r.descCa : r.caption) = t.toStdString();
            copiaFont(r, f);
            r.align = f.align.empty() ? "L" : f.align;
        } else if (esLinia(w)) {
            r.cls = "TQRShape";
            r.rowKind = "R";
            r.shape = tag == T::Rectangle ? "Rectangle" : tag == T::LiniaVertical ? "VertLine" : "HorLine";
            r.penWidth = f.penWidth;
        } else {
            r.cls = "TImage";
            r.rowKind = "G";
            r.autoSize = f.autoSize;
            r.stretch = f.stretch;
            r.caption = LlistaGrafics.value(tag).toStdString();
        }
        files.push_back(r);
    }
    return files;
}

bool TFrmDisseny::GravaDisseny() {
    // Provar1Click sets prova_ and GravantProva for the length of a test print; at other times the
    // layout's own name is written.
    const QString arxiu = GravantProva ? prova_ : ArxiuFormat;
    const QString dir = DirFormat(Tipus);
    try {
        GravaFormat(Tipus, dir, arxiu, FilesDisseny());
    } catch (const FormatError& e) {
        core::MissatgeError(text("Error Gravant:", "Error Grabando:") +
                            QDir::toNativeSeparators(dir + "/" + arxiu) + "\n" + QString::fromUtf8(e.what()));
        return false;
    }
    // A test print leaves Modificat and the current path alone, so closing afterwards still asks
    // about unsaved changes.
    if (!GravantProva) {
        Modificat = false;
        taulaActual_ = core::Cami(dir, arxiu);
    }
    return true;
}

// ---- Test print

void TFrmDisseny::Provar1Click() {
    // Declared first so that it is destroyed last: the temporary file is removed only after the
    // dialogs have closed and the names and flags below are back.
    const ArxiuProva prova(DirFormat(Tipus));
    Canvi<QString> nom(prova_, prova.nom());
    Canvi<bool> gravant(GravantProva, true);
    if (!GravaDisseny()) return;
    core::Globals& g = core::G();
    switch (Tipus) {
    case TipusFormat::Factura: {
        // The temporary layout stands in for the company's invoice layout while the modal dialog
        // is open, and the real name returns when this block ends, by whatever way.
        Canvi<decltype(g.FormatFactura)> format(g.FormatFactura, prova.nom());
        TFrmLlistats d;
        d.MostraPagina(QStringLiteral("Factures"));
        d.ShowModal();
        break;
    }
    case TipusFormat::Albara: {
        Canvi<decltype(g.FormatAlbara)> format(g.FormatAlbara, prova.nom());
        TFrmSImpAlba d;
        d.ShowModal();
        break;
    }
    case TipusFormat::Rebut: {
        // Receipts are printed here directly, with sample data instead of a real document. Long
        // values, such as nine-digit amounts and names of 40 characters, show whether the fields
        // are wide enough.
        TFMTReb form;
        AplicaFormat(form.QRFmtRebut, DirFormat(Tipus), prova.nom());
        const QString avui = ui::DateToStr(QDate::currentDate());
        form.Posa("LblImport", ImportRebut(999999999));
        form.Posa("LblDatemi", avui);
        form.Posa("LLocal", g.PoblacioEmpresa);
        form.Posa("LblLIN1",
                  "N. Fra.  " + ui::FormatFloat(QStringLiteral("#,###,###"), 9999999) + "  del  " + avui);
        form.Posa("LblNom", QString(40, QLatin1Char('x')));
        form.Posa("LblAdreca", QString(40, QLatin1Char('x')));
        form.Posa("LblPOBLA", "99999 " + QString(35, QLatin1Char('x')));
        form.Posa("LblNIF", QStringLiteral("NIF: 99999999x"));
        ExecutaInforme(form.QRFmtRebut, true);
        break;
    }
    }
}

// ---- Controls

void TFrmDisseny::Edit1MouseDown(QWidget* control, Qt::MouseButton button) {
    if (button == Qt::LeftButton) StretchHandle1->Attach(control);
}

void TFrmDisseny::Edit1MouseUp(QWidget* control, Qt::MouseButton button) {
    // Any release counts as a change, even a plain click that moved nothing.
    Modificat = true;
    if (button != Qt::LeftButton) obrePropietats(control);
}

void TFrmDisseny::StretchHandle1MouseUp(Qt::MouseButton button) {
    Modificat = true;
    // Nothing may be attached; entrada() then finds no entry and obrePropietats returns at once.
    if (button != Qt::LeftButton) obrePropietats(StretchHandle1->AttachedControl());
}

void TFrmDisseny::Panel1MouseUp(ui::Panel* panel, Qt::MouseButton button, const QPoint& global) {
    if (button != Qt::RightButton) return;
    // popup() returns without waiting for a choice, so the band is remembered here for the menu
    // commands that run later.
    BandaActual = panel;
    PanelMenu->popup(global);
}

// The handle is taken off first, so it does not stay around a control that can no longer be seen.
void TFrmDisseny::amaga(QWidget* w, const QString& caption) {
    if (StretchHandle1->AttachedControl() == w) StretchHandle1->Detach();
    w->hide();
    PosaRecuperar(w->objectName(), caption);
}

void TFrmDisseny::PosaRecuperar(const QString& Name, const QString& Caption) {
    const QString nom = "Rec" + Name;
    // An entry for the same control is reused with its caption renewed, so hiding a control twice
    // does not list it twice.
    auto* item = Recuperar1->findChild<ui::MenuItem*>(nom, Qt::FindDirectChildrenOnly);
    if (!item) item = ui::NewMenuItem(Recuperar1, nom.toUtf8().constData(), Caption);
    item->setCaption(Caption);
    item->OnClick = [this, item] { Recupera(item); };
}

void TFrmDisseny::treuRecuperar(const QString& name) {
    if (auto* item = Recuperar1->findChild<ui::MenuItem*>("Rec" + name, Qt::FindDirectChildrenOnly)) {
        Recuperar1->removeAction(item);
        // Recupera runs from the click of this very item, so it cannot be deleted on the spot;
        // deleteLater waits for the event loop. Losing its parent now keeps findChild from finding
        // it again if the control is hidden before then.
        item->setParent(nullptr);
        item->deleteLater();
    }
}

void TFrmDisseny::Recupera(ui::MenuItem* item) {
    if (QWidget* w = Control(item->objectName().mid(3))) w->show();
    treuRecuperar(item->objectName().mid(3));
    Modificat = true;
}

// Looks at the rows and not the widgets, so names of controls kept without a panel count as taken
// too; they are saved in the same table.
bool TFrmDisseny::nomUsat(const QString& name) const {
    if (LlistaBandes.contains(name)) return true;
    return std::any_of(controls_.begin(), controls_.end(),
                       [&](const ControlDisseny& c) { return q(c.fila.name) == name; });
}

// Starts at `n` and goes up to the first free number: with LUSR7 and LUSR8 taken, starting at 7
// gives LUSR9.
QString TFrmDisseny::nomLliure(const QString& prefix, int n) const {
    while (nomUsat(prefix + QString::number(n)))
        ++n;
    return prefix + QString::number(n);
}

// The common part of a new row: visible, at 1,1 of the chosen band. BandaActual must be set, which
// both callers check; without it the band name would be empty and the control would get no panel.
FilaFormat TFrmDisseny::nouDeBanda(const QString& nom, const char* cls, const char* tipus, int width,
                                   int height) const {
    FilaFormat f;
    f.name = nom.toStdString();
    f.cls = cls;
    f.rowKind = tipus;
    f.band = LlistaBandes.value(numPanel(BandaActual) - 1).toStdString();
    f.visible = true;
    f.left = f.top = 1;
    f.width = width;
    f.height = height;
    return f;
}

void TFrmDisseny::AfegirTexte1Click() {
    if (!BandaActual) return;
    Modificat = true;
    // The search for a name starts at the number of controls plus 2, so with five controls LUSR7
    // is tried first.
    FilaFormat f = nouDeBanda(nomLliure("LUSR", int(controls_.size()) + 2), "TQRLabel", "L", 44, 16);
    f.caption = "Texte";
    // A new text starts in the font of its band.
    copiaFont(f, bandes_[size_t(numPanel(BandaActual) - 1)]);
    f.align = "L";
    // Goes the same way as a row read from a file, so the widget, its event filter and its entry
    // in controls_ are made in one place.
    carregaControl(f);
}

void TFrmDisseny::AfegirLinia1Click() {
    if (!BandaActual) return;
    Modificat = true;
    const QString nom = nomLliure(text("LINIA", "LINEA"), ComptadorLinies + 1);
    FilaFormat f = nouDeBanda(nom, "TQRShape", "R", 100, 1);
    f.shape = "HorLine";
    f.penWidth = 1;
    carregaControl(f); // counts the line
    // LINIA and LINEA both have five letters, so what follows is the number. With a count of 3 and
    // LINIA4 taken, the line is LINIA5; carregaControl raised the count to 4, and this sets it to
    // 5 so the next search starts at 6.
    ComptadorLinies = nom.mid(5).toInt();
}

void TFrmDisseny::PropietatsBanda1Click() {
    if (!BandaActual) return;
    Modificat = true;
    propietatsBanda(BandaActual);
}

void TFrmDisseny::propietatsBanda(ui::Panel* panel) {
    TFrmProp& p = *FrmProp;
    p.Prepara(PropEditat::Banda, ui::hint(panel), panel->geometry(), true);
    if (p.ShowModal() != ui::mrOk) return;
    // Worked out before the band is resized. A band going from 57 to 77 pushes those below it down
    // by 20; one that shrinks gives a negative number and pulls them up. Controls move with their
    // panel, as their places are relative to it.
    const int creix = p.Height - panel->height();
    for (ui::Panel* altre : Panels)
        if (altre != panel && !altre->isHidden() && altre->y() > panel->y())
            altre->move(altre->x(), altre->y() + creix);
    // Only the size is taken from the dialog; the band stays where it was.
    panel->setGeometry(panel->x(), panel->y(), p.Width, p.Height);
    ajustaFons();
}

void TFrmDisseny::obrePropietats(QWidget* w) {
    ControlDisseny* c = entrada(w);
    // The three branches work alike: the dialog is filled from the widget and the row, a cancel
    // leaves both untouched, and OK writes place and visibility to the widget, and what
    // FilesDisseny reads from the row to `f`.
    if (!c) return;
    FilaFormat& f = c->fila;
    TFrmProp& p = *FrmProp;
    const int tag = ui::tag(w);
    if (esText(w)) {
        auto* l = static_cast<QLabel*>(w);
        const bool fix = tag == T::TextFix;
        p.Prepara(fix ? PropEditat::TextFix : PropEditat::CampDades,
                  fix ? text("Texte:", "Texto") : l->text(), w->geometry(), !w->isHidden());
        p.EdCaption->setText(l->text());
        p.FontDialog1->Font = fontDe(f);
        p.cbAli->setItemIndex(indexAlineacio(f.align));
        if (p.ShowModal() != ui::mrOk) return;
        w->setGeometry(p.Left, p.Top, p.Width, p.Height);
        posaFont(f, p.FontDialog1->Font);
        if (fix) {
            l->setText(p.EdCaption->Text());
            // The text takes the size that fits it in its font.
            const QSizeF mida = mesura_->measure(l->text(), fontInforme(f));
            // Replaces the size typed in the dialog, rounding up so nothing is cut: 43.2 x 15.1
            // becomes 44 x 16. Data fields keep the typed size, since their final text is not
            // known here.
            w->resize(int(std::ceil(mida.width())), int(std::ceil(mida.height())));
        }
        static const char* const alineacions[] = {"L", "R", "C"};
        // The order matches indexAlineacio. With nothing chosen the index is -1, which the clamp
        // turns into 0, left.
        f.align = alineacions[std::clamp(p.cbAli->ItemIndex(), 0, 2)];
        aspecte(*c);
        if (!p.ChkVisible->Checked()) amaga(w, l->text());
    } else if (esLinia(w)) {
        p.Prepara(PropEditat::Linia, w->objectName(), w->geometry(), !w->isHidden());
        p.Cbtiplin->setItemIndex(tag == T::LiniaHoritzontal ? 0 : tag == T::LiniaVertical ? 1 : 2);
        p.EdGruix->setText(QString::number(f.penWidth));
        if (p.ShowModal() != ui::mrOk) return;
        w->setGeometry(p.Left, p.Top, p.Width, p.Height);
        f.penWidth = p.Gruix;
        switch (p.Cbtiplin->ItemIndex()) {
        case 0:
            ui::setTag(w, T::LiniaHoritzontal);
            // The thickness of a straight line is also the size of its widget across the line: a
            // horizontal one of thickness 3 is made 3 high, whatever height was typed. A rectangle
            // keeps the typed size.
            w->resize(w->width(), p.Gruix);
            break;
        case 1:
            ui::setTag(w, T::LiniaVertical);
            w->resize(p.Gruix, w->height());
            break;
        default:
            ui::setTag(w, T::Rectangle);
            break;
        }
        aspecte(*c);
        if (!p.ChkVisible->Checked()) amaga(w, w->objectName());
    } else {
        p.Prepara(PropEditat::Grafic, w->objectName(), w->geometry(), !w->isHidden());
        p.Grafic = LlistaGrafics.value(tag);
        p.chkAutosize->setChecked(f.autoSize);
        p.ChkStretch->setChecked(f.stretch);
        if (p.ShowModal() != ui::mrOk) return;
        // Changes the path in place, so the index in the tag still holds and FilesDisseny saves
        // the new picture.
        if (tag >= 0 && tag < LlistaGrafics.size()) LlistaGrafics[tag] = p.Grafic;
        f.autoSize = p.chkAutosize->Checked();
        f.stretch = p.ChkStretch->Checked();
        w->setGeometry(p.Left, p.Top, p.Width, p.Height);
        aspecte(*c);
        // After setGeometry, because with autoSize the picture's size must win over the typed one.
        carregaGrafic(w, p.Grafic, f.autoSize);
        if (!p.ChkVisible->Checked()) amaga(w, w->objectName());
    }
    // A control just hidden was detached by amaga, so the handle does not come back for it.
    if (StretchHandle1->AttachedControl() == w) StretchHandle1->Attach(w); // around its new bounds
}

// ---- Registration

void RegistraDisseny() {
    const std::pair<const char*, TipusFormat> ordres[] = {{"DissenyarFactures1", TipusFormat::Factura},
                                                          {"DissenyarAlbarans1", TipusFormat::Albara},
                                                          {"DissenyarRebuts1", TipusFormat::Rebut}};
    // The handler keeps its own copy of the kind, as it runs long after this table is gone. Each
    // call opens a new designer, so no state passes from one run to the next.
    for (const auto& [item, tipus] : ordres)
        core::RegistraOrdre(QString::fromLatin1(item), [tipus] {
            TFrmDisseny d(tipus);
            d.ShowModal();
        });
}

} // namespace printing
