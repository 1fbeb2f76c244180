#include "core/buscal.h"

#include "core/busca.h"
#include "ui/exceptions.h"
#include "ui/messages.h"

namespace core {

namespace {

void declara(ui::DataSet& d, const char* camp, const QString& titol, int amplada) {
    ui::Field& f = d.DeclareField(QString::fromLatin1(camp));
    f.DisplayLabel = titol;
    f.DisplayWidth = amplada;
}

} // namespace

TFrmBuscaL::TFrmBuscaL(QWidget* parent) : ui::Form(parent) {
    setObjectName(QStringLiteral("FrmBuscaL"));
    setClientSize(470, 330);
    setBorderStyle(ui::BorderStyle::bsDialog);
    setPosition(ui::FormPosition::poScreenCenter);

    QueryClients = std::make_unique<sql::Query>();
    QueryClients->setSql("select * from clients where Cadreca like :tros");
    QueryArtic = std::make_unique<sql::Query>();
    QueryArtic->setSql("select * from artic where Cnomart like :tros");
    DadesClients = std::make_unique<ui::DataSet>();
    DadesClients->setObjectName(QStringLiteral("QueryClients"));
    DadesClients->Attach(*QueryClients);
    declara(*DadesClients, "NCODICL", QStringLiteral("Codi"), 10);
    declara(*DadesClients, "CADRECA", QStringLiteral("Adreça"), 49);
    DadesArtic = std::make_unique<ui::DataSet>();
    DadesArtic->setObjectName(QStringLiteral("QueryArtic"));
    DadesArtic->Attach(*QueryArtic);
    declara(*DadesArtic, "CCODIART", QStringLiteral("Codi"), 10);
    declara(*DadesArtic, "CNOMART", QStringLiteral("Article - Servei"), 49);

    Label2 = ui::NewLabel(this, "Label2", {8, 12, 50, 13}, QStringLiteral("Cadena:"));
    EdBuscar = ui::NewEdit(this, "EdBuscar", {60, 8, 300, 21});
    // Enter runs the search typed in the edit.
    BtnBuscar = ui::NewButton(this, "BtnBuscar", {368, 6, 94, 25}, QStringLiteral("&Buscar"));
    BtnBuscar->setDefault(true);
    DataSource1 = new ui::DataSource(this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->AutoEdit = false;
    DBGrid1 = ui::NewDBGrid(this, "DBGrid1", {8, 38, 454, 250}, DataSource1);
    DBGrid1->setReadOnly(true);
    BtnSelec = ui::NewButton(this, "BtnSelec", {8, 296, 100, 27}, QStringLiteral("&Seleccionar"));
    CancelBtn =
        ui::NewButton(this, "CancelBtn", {116, 296, 100, 27}, QStringLiteral("&Cancelar"), {}, ui::mrCancel);
    CancelBtn->setCancel(true);

    EdBuscar->OnChange = [this] { EdBuscarChange(); };
    BtnBuscar->OnClick = [this] { BtnBuscarClick(); };
    DBGrid1->OnDblClick = [this] { DBGrid1DblClick(); };
    BtnSelec->OnClick = [this] { BtnSelecClick(); };
    OnShow = [this] { FormShow(); };
}

TFrmBuscaL::~TFrmBuscaL() {
    // The grid lets go of the data sets, and they of the queries, in that order.
    DataSource1->setDataSet(nullptr);
    DadesClients.reset();
    DadesArtic.reset();
}

ui::DataSet* TFrmBuscaL::dades() const {
    if (Tag == TipusCerca::Client) return DadesClients.get();
    if (Tag == TipusCerca::Article) return DadesArtic.get();
    return nullptr;
}

sql::Query* TFrmBuscaL::query() const {
    if (Tag == TipusCerca::Client) return QueryClients.get();
    if (Tag == TipusCerca::Article) return QueryArtic.get();
    return nullptr;
}

void TFrmBuscaL::FormShow() {
    ValorResultat = QString();
    BtnBuscar->setEnabled(false);
    BtnSelec->setEnabled(false);
    const bool es = G().Idioma == "E";
    if (Tag == TipusCerca::Client) {
        QueryClients->setDirectory(G().DirClients.str().toStdString());
        setCaption(es ? QStringLiteral("Seleccione un cliente") : QStringLiteral("Seleccioneu un client"));
    } else if (Tag == TipusCerca::Article) {
        QueryArtic->setDirectory(G().DirArticles.str().toStdString());
        setCaption(es ? QStringLiteral("Seleccione un artículo") : QStringLiteral("Seleccioneu un article"));
    }
    EdBuscar->setFocus(Qt::OtherFocusReason);
}

void TFrmBuscaL::EdBuscarChange() {
    BtnBuscar->setEnabled(!EdBuscar->Text().isEmpty());
    BtnSelec->setEnabled(false);
    // The article list empties as soon as the text changes; the client list stays until the next search.
    DadesArtic->Close();
    QueryArtic->close();
}

void TFrmBuscaL::BtnBuscarClick() {
    ui::DataSet* d = dades();
    sql::Query* q = query();
    if (!d || !q) return;
    DataSource1->setDataSet(d);
    DBGrid1->setColumns(Tag == TipusCerca::Client
                            ? QStringList{QStringLiteral("NCODICL"), QStringLiteral("CADRECA")}
                            : QStringList{QStringLiteral("CCODIART"), QStringLiteral("CNOMART")});
    d->Close();
    q->close();
    q->prepare();
    const QString tros = QLatin1Char('%') + EdBuscar->Text() + QLatin1Char('%');
    q->setParam("tros", dbf::Value(tros.toStdString()));
    q->open();
    d->Open();
    BtnSelec->setEnabled(true);
}

void TFrmBuscaL::DBGrid1DblClick() {
    if (BtnSelec->isEnabled()) BtnSelecClick();
}

void TFrmBuscaL::BtnSelecClick() {
    ui::DataSet* d = dades();
    // Without a row there is nothing to hand back: the dialog stays open rather than answer OK empty.
    if (!d || !d->Active() || d->IsEmpty()) {
        ui::Beep();
        return;
    }
    ValorResultat = d->FieldByName(CampResultat).AsString();
    setModalResult(ui::mrOk);
}

} // namespace core
