#include "masterfiles/martic.h"

#include "core/busca.h"
#include "core/buscal.h"
#include "core/dialegs.h"
#include "core/empreses.h"
#include "core/globals.h"
#include "core/rutines.h"
#include "core/taules.h"
#include "masterfiles/dartic.h"
#include "ui/exceptions.h"

namespace masterfiles {

using core::G;
using core::TextIdioma;

TFrmMARTIC*& FrmMARTIC() {
    static TFrmMARTIC* f = nullptr;
    return f;
}

QString CodiArticleTemporal() {
    return "**" + G().UsuariActual.str().left(5);
}

void EsborraComposicio(const QString& article) {
    dbf::Table compoa;
    compoa.open(core::s(G().DirArticles), "COMPOA.DBF", dbf::OpenMode::Shared, "CODIART");
    const std::string codi = core::s(article);
    // Each seek starts afresh: the row deleted takes its key out of the tag.
    while (compoa.findKey({dbf::Value(codi)}) && compoa.asString("CCODIART") == codi)
        compoa.deleteRecord();
}

TFrmMARTIC::TFrmMARTIC(QWidget* parent) : TFrmMBase(parent), anterior_(FrmMARTIC()) {
    setObjectName(QStringLiteral("FrmMARTIC"));
    setCaption(QStringLiteral("Manteniment d' Articles - Serveis"));
    setHint(QStringLiteral("Mantenimiento de Artículos - Servicios"));
    HelpContext = 305;

    auto columna = [this](const char* nom, const char* etiqueta, int amplada) {
        ui::Field& f = TG.DeclareField(QString::fromLatin1(nom));
        f.DisplayLabel = QString::fromUtf8(etiqueta);
        if (amplada > 0) f.DisplayWidth = amplada;
    };
    columna("CCODIART", "Codi", 8);
    columna("CNOMART", "Article o servei", 0);
    columna("CODIG", "Grup", 6);
    GridTG->setColumns({"CCODIART", "CNOMART", "CODIG"});
    BBtnBuscal = ui::NewButton(this, "BBtnBuscal", {538, 152, 94, 30}, "Buscar ca&dena", "Buscar ca&dena");
    BBtnBuscal->OnClick = [this] { BBtnBuscalClick(); };
    TG.AfterDelete = [this](ui::DataSet&) { TgAfterDelete(); };

    FormCreate();
    CampNomLlista = QStringLiteral("CNOMART");
    FrmMARTIC() = this;
}

TFrmMARTIC::~TFrmMARTIC() {
    if (FrmMARTIC() == this) FrmMARTIC() = anterior_;
}

QString TFrmMARTIC::DirectoriTaula() const {
    return G().DirArticles;
}
QString TFrmMARTIC::EmpresaCaption() const {
    return G().EmpresaArticles;
}

std::vector<Ordre> TFrmMARTIC::Ordres() const {
    return {
        {"Codi", "Código", "CCODIART", "CODIART", "C", 7},
        {"Article o servei", "Artículo-Servicio", "CNOMART", "NOMART", "C", 40},
        {"Grup", "Grupo", "CODIG", "CODIG", "N", 5},
    };
}

void TFrmMARTIC::EtiquetesCastella() {
    TG.FieldByName("CCODIART").DisplayLabel = QStringLiteral("Código");
    TG.FieldByName("CNOMART").DisplayLabel = QStringLiteral("Artículo o servicio");
    TG.FieldByName("CODIG").DisplayLabel = QStringLiteral("Grupo");
}

std::unique_ptr<ui::Form> TFrmMARTIC::CreaFitxa() {
    return std::make_unique<TFrmDARTIC>(this);
}

void TFrmMARTIC::TgBeforeDelete() {
    const QString codi = TG.FieldByName("CCODIART").AsString();
    // Invoices, purchases and warehouse entries belong to every company that uses these articles.
    const std::vector<Prova> proves{
        {"FRESLIN.DBF", "CODIART", "FACTURES", "NNUMFRA"},
        {"FRESLPRO.DBF", "CODIART", "Compres i despeses", "NNUMFRA"},
        {"MAGAT.DBF", "CODIART", "Magatzem", "DATAL"},
    };
    if (CodiUsat(codi, G().EmpresaArticles, QStringLiteral("A"), proves)) ui::Abort();
    if (G().ArticlesCompostos) {
        dbf::Table compoa;
        compoa.open(core::s(G().DirArticles), "COMPOA.DBF", dbf::OpenMode::Shared, "CODICOM");
        const std::string clau = core::s(codi);
        compoa.findNearest({dbf::Value(clau)});
        for (; !compoa.eof() && compoa.asString("CCODICOM") == clau; compoa.next()) {
            const std::string pare = compoa.asString("CCODIART");
            // An article that is only its own component is no one else's part.
            if (pare == clau) continue;
            core::MissatgeError(
                TextIdioma("Article esta a la composició de: ", "Artículo esta en la composición de: ") +
                core::q(pare));
            ui::Abort();
        }
    }
    // The stock rows and the composition go only once the article's row is really gone.
    articleEsborrat_ = codi;
    esborrant_ = true;
}

void TFrmMARTIC::TgAfterDelete() {
    if (!esborrant_) return;
    esborrant_ = false;
    core::SincronitzaEstocArticle(QStringLiteral("B"), articleEsborrat_);
    if (G().ArticlesCompostos) EsborraComposicio(articleEsborrat_);
}

void TFrmMARTIC::BBtnBuscalClick() {
    core::TFrmBuscaL cerca;
    cerca.Tag = core::TipusCerca::Article;
    cerca.CampResultat = QStringLiteral("CCODIART");
    if (cerca.ShowModal() != ui::mrOk) return;
    rgrOrdre->setItemIndex(0);
    TG.setIndexName(QStringLiteral("CODIART"));
    TG.FindKey({dbf::Value(core::s(core::TreuEspais(cerca.ValorResultat.str())))});
}

} // namespace masterfiles
