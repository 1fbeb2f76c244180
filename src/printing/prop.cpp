#include "printing/prop.h"

#include "core/dialegs.h"
#include "ui/format.h"

#include <QImageReader>

namespace printing {

TFrmProp::TFrmProp(QWidget* parent) : ui::Form(parent) {
    setObjectName("FrmProp");
    setCaption("Propietats del control");
    setHint("Propiedades del control");
    setPosition(ui::FormPosition::poScreenCenter);
    setBorderStyle(ui::BorderStyle::bsDialog);
    setClientSize(410, 270);
    LblNom = ui::NewLabel(this, "LblNom", {8, 8, 390, 16}, QString());
    EdCaption = ui::NewEdit(this, "EdCaption", {8, 28, 385, 21});
    LblTop = ui::NewLabel(this, "LblTop", {8, 63, 60, 16}, "Dalt:", "Arriba:");
    EdTop = ui::NewEdit(this, "EdTop", {72, 60, 56, 21});
    LblLeft = ui::NewLabel(this, "LblLeft", {140, 63, 64, 16}, "Esquerra:", "Izquierda:");
    EdLeft = ui::NewEdit(this, "EdLeft", {206, 60, 56, 21});
    LblWidth = ui::NewLabel(this, "LblWidth", {8, 93, 60, 16}, "Llarg:", "Largo:");
    EdWidth = ui::NewEdit(this, "EdWidth", {72, 90, 56, 21});
    LblHeight = ui::NewLabel(this, "LblHeight", {140, 93, 64, 16}, "Alçada:", "Ancho:");
    EdHeight = ui::NewEdit(this, "EdHeight", {206, 90, 56, 21});
    ChkVisible = ui::NewCheckBox(this, "ChkVisible", {280, 60, 120, 20}, "Visible", "Visible");
    BtnFont = ui::NewButton(this, "BtnFont", {280, 88, 89, 25}, "Font", "Font");
    LblJustific = ui::NewLabel(this, "LblJustific", {8, 127, 90, 16}, "Justificació:", "Justificación:");
    cbAli = ui::NewComboBox(this, "cbAli", {100, 124, 120, 21}, {"Esquerra", "Dreta", "Centre"},
                            ui::ComboStyle::csDropDownList);
    LTiplin = ui::NewLabel(this, "LTiplin", {8, 157, 90, 16}, "Línia:", "Línea:");
    Cbtiplin = ui::NewComboBox(this, "Cbtiplin", {100, 154, 120, 21},
                               {"Horitzontal", "Vertical", "Rectangle"}, ui::ComboStyle::csDropDownList);
    LGruix = ui::NewLabel(this, "LGruix", {240, 157, 50, 16}, "Gruix:", "Grosor:");
    EdGruix = ui::NewEdit(this, "EdGruix", {296, 154, 50, 21});
    chkAutosize =
        ui::NewCheckBox(this, "chkAutosize", {8, 186, 180, 20}, "Tamany automàtic", "Tamaño automático");
    ChkStretch =
        ui::NewCheckBox(this, "ChkStretch", {200, 186, 180, 20}, "Ajustar gràfic", "Ajustar gráfico");
    BtnGrafic = ui::NewButton(this, "BtnGrafic", {280, 120, 89, 25}, "Gràfic", "Gráfico");
    BbnGravar = ui::NewButton(this, "BbnGravar", {100, 224, 89, 33}, "&Gravar", "&Grabar", ui::mrOk);
    BbnGravar->setDefault(true);
    BtnCancel = ui::NewButton(this, "BtnCancel", {210, 224, 89, 33}, "Cancel.lar", "&Cancelar", ui::mrCancel);
    BtnCancel->setCancel(true);
    FontDialog1 = new ui::FontDialog(this);
    OpenDialog1 = new ui::FileDialog(false, this);
    OpenDialog1->Filter = QStringLiteral("*.bmp;*.ico|*.bmp;*.ico");

    BtnFont->OnClick = [this] { BtnFontClick(); };
    BtnGrafic->OnClick = [this] { BtnGraficClick(); };
    BbnGravar->OnClick = [this] { BbnGravarClick(); };
}

void TFrmProp::ItemsCastella() {
    cbAli->setItems({"Izquierda", "Derecha", "Centro"});
    cbAli->setItemIndex(0);
    Cbtiplin->setItems({"Horizontal", "Vertical", "Rectángulo"});
    Cbtiplin->setItemIndex(0);
}

void TFrmProp::Prepara(PropEditat edita, const QString& nom, const QRect& g, bool visible) {
    edita_ = edita;
    const bool text = edita == PropEditat::TextFix || edita == PropEditat::CampDades;
    const bool linia = edita == PropEditat::Linia;
    const bool grafic = edita == PropEditat::Grafic;
    const bool banda = edita == PropEditat::Banda;
    LblNom->setCaption(nom);
    EdCaption->setVisible(edita == PropEditat::TextFix);
    EdTop->setText(QString::number(g.top()));
    EdLeft->setText(QString::number(g.left()));
    EdWidth->setText(QString::number(g.width()));
    EdHeight->setText(QString::number(g.height()));
    // A band's place follows from the bands above it: only its size is typed.
    EdTop->setReadOnly(banda);
    EdLeft->setReadOnly(banda);
    ChkVisible->setVisible(!banda);
    ChkVisible->setChecked(visible);
    for (QWidget* w : std::initializer_list<QWidget*>{BtnFont, LblJustific, cbAli})
        w->setVisible(text);
    for (QWidget* w : std::initializer_list<QWidget*>{LTiplin, Cbtiplin, LGruix, EdGruix})
        w->setVisible(linia);
    for (QWidget* w : std::initializer_list<QWidget*>{chkAutosize, ChkStretch, BtnGrafic})
        w->setVisible(grafic);
}

void TFrmProp::BtnFontClick() {
    FontDialog1->Execute();
}

void TFrmProp::BtnGraficClick() {
    OpenDialog1->FileName = Grafic;
    if (!OpenDialog1->Execute()) return;
    // A file that is no picture is refused here, before anything of the control changes.
    if (QImageReader(OpenDialog1->FileName).read().isNull()) {
        core::MissatgeError(core::TextIdioma(QStringLiteral("No es pot obrir el gràfic "),
                                             QStringLiteral("No se puede abrir el gráfico ")) +
                            OpenDialog1->FileName);
        return;
    }
    Grafic = OpenDialog1->FileName;
}

void TFrmProp::BbnGravarClick() {
    struct Valor {
        ui::Edit* edit;
        ui::Label* label;
        int* value;
    };
    std::vector<Valor> valors = {{EdTop, LblTop, &Top},
                                 {EdLeft, LblLeft, &Left},
                                 {EdWidth, LblWidth, &Width},
                                 {EdHeight, LblHeight, &Height}};
    if (edita_ == PropEditat::Linia) valors.push_back({EdGruix, LGruix, &Gruix});
    std::vector<int> llegits;
    for (const Valor& v : valors) {
        int n = 0;
        if (!ui::TryStrToInt(v.edit->Text(), n)) {
            core::MissatgeError(v.label->Caption() + " " + v.edit->Text().trimmed() +
                                core::TextIdioma(QStringLiteral(" no és un nombre enter."),
                                                 QStringLiteral(" no es un número entero.")));
            v.edit->setFocus(Qt::OtherFocusReason);
            setModalResult(ui::mrNone);
            return;
        }
        llegits.push_back(n);
    }
    for (size_t i = 0; i < valors.size(); ++i)
        *valors[i].value = llegits[i];
}

} // namespace printing
