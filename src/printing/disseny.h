// The layout designer of one document kind (invoices, delivery notes or receipts): the bands of the
// report as coloured panels, the layout's texts, lines and pictures on them. The user starts from
// the kind's template ("&Nou") or opens a saved layout over it ("&Obrir"), selects a control with the
// stretch handle to move or size it, edits it in the properties dialog (a release of another button
// than the left one), adds texts and lines from a band's menu, hides controls and brings them back
// ("&Recuperar"), saves the layout in the kind's directory, and prints a test through the real print
// path before saving ("&Provar ").
//
//     TFrmDisseny d(TipusFormat::Factura);
//     d.ShowModal();
//
// What is saved is what AplicaFormat reads: the signature row, the band rows in band order (the
// bands that have no panel after them, as they were read), then the controls in creation order.
// A control row whose band has no panel is not shown, and is written back as it was read.
#pragma once

#include "printing/format.h"
#include "ui/form.h"

#include <QPointer>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

class QScrollArea;

namespace report {
class TextMeasurer;
}

namespace printing {

class TFrmProp;
class TStretchHandle;

// What a designer control is, held in its Tag (a picture's Tag indexes LlistaGrafics instead).
namespace TipusControlDisseny {
constexpr int TextFix = 1;
constexpr int CampDades = 2;
constexpr int LiniaHoritzontal = 5;
constexpr int LiniaVertical = 51;
constexpr int Rectangle = 52;
} // namespace TipusControlDisseny

// A line or rectangle of the designer, drawn as an outline in its pen width (its Tag says which).
class ShapeDisseny : public QWidget {
public:
    explicit ShapeDisseny(QWidget* parent);
    int PenWidth = 1;

protected:
    void paintEvent(QPaintEvent* e) override;
};

class TFrmDisseny : public ui::Form {
    Q_OBJECT
public:
    explicit TFrmDisseny(TipusFormat tipus, QWidget* parent = nullptr);
    ~TFrmDisseny() override;

    const TipusFormat Tipus;
    QString TitolDisseny;
    QString ArxiuFormat; // the layout being edited, in DirFormat; empty until opened or saved

    std::array<ui::Panel*, 6> Panels{}; // Panel1 ... Panel6
    ui::Panel *Panel1, *Panel2, *Panel3, *Panel4, *Panel5, *Panel6;
    TStretchHandle* StretchHandle1;
    QMenu* Format1;
    ui::MenuItem *Nou1, *Obrir1, *Gravar1, *Gravarcom1, *Sortir1;
    QMenu* Recuperar1;
    ui::MenuItem* Provar1;
    QMenu* PanelMenu;
    ui::MenuItem *PropietatsBanda1, *AfegirTexte1, *AfegirLinia1;
    ui::FileDialog *OpenDialog1, *SaveDialog1;
    TFrmProp* FrmProp;

    QStringList LlistaBandes; // band names; index + 1 is the panel number
    QStringList LlistaGrafics;
    ui::Panel* BandaActual = nullptr;
    int ComptadorLinies = 0;
    bool Modificat = false;
    bool GravantProva = false;
    bool CarregantPlantilla = false;

    void FormShow();
    void Nou1Click();
    void Obrir1Click();
    void Gravar1Click();
    void Gravarcom1Click();
    void Sortir1Click();
    void Provar1Click();
    void PropietatsBanda1Click();
    void AfegirTexte1Click();
    void AfegirLinia1Click();
    void Recupera(ui::MenuItem* item);

    // Texts, lines and pictures share their mouse handling.
    void Edit1MouseDown(QWidget* control, Qt::MouseButton button);
    void Edit1MouseUp(QWidget* control, Qt::MouseButton button);
    void Shape1MouseDown(QWidget* c, Qt::MouseButton b) { Edit1MouseDown(c, b); }
    void Shape1MouseUp(QWidget* c, Qt::MouseButton b) { Edit1MouseUp(c, b); }
    void Image1MouseDown(QWidget* c, Qt::MouseButton b) { Edit1MouseDown(c, b); }
    void Image1MouseUp(QWidget* c, Qt::MouseButton b) { Edit1MouseUp(c, b); }
    // A right button release pops up the band's menu at `global`.
    void Panel1MouseUp(ui::Panel* panel, Qt::MouseButton button, const QPoint& global);
    void StretchHandle1MouseUp(Qt::MouseButton button);

    // Loads a layout table: NewLayout builds the band list from it, otherwise its bands are matched
    // with the list already built and its rows overlay the controls already there. False when the
    // table is no layout of the kind: the user has been told and the designer closes.
    bool CarregaDisseny(const QString& Directory, const QString& FileName, bool NewLayout);
    void CarregaBand(ui::Panel* panel, const FilaFormat& fila);
    // Writes the layout (the test layout while GravantProva); false, the user told, when it failed,
    // and the file as it was before.
    bool GravaDisseny();
    void PosaRecuperar(const QString& Name, const QString& Caption);

    // The rows a save writes, in order.
    std::vector<FilaFormat> FilesDisseny() const;
    // A control shown on a band, by name (nullptr when none).
    QWidget* Control(const QString& name) const;
    // The name of the test layout while a test print runs (empty otherwise).
    QString FormatProva() const { return prova_; }

private:
    struct ControlDisseny {
        QPointer<QWidget> widget; // none: a row kept as it was read
        FilaFormat fila;          // name, texts, font, alignment, line and picture settings
    };

    bool formatValid(const std::vector<FilaFormat>& files);
    void CarregaFiles(const std::vector<FilaFormat>& files, bool nou);
    void carregaControl(const FilaFormat& fila);
    void buida();
    void carregat();
    ControlDisseny* entrada(const QWidget* control);
    ui::Panel* panelDe(const std::string& banda) const;
    int numPanel(const QWidget* panel) const; // 1 to 6, 0 for none
    QWidget* nouControl(const FilaFormat& fila, ui::Panel* panel);
    void aspecte(ControlDisseny& c);
    void carregaGrafic(QWidget* image, const QString& path, bool autoSize);
    void amaga(QWidget* control, const QString& caption);
    void treuRecuperar(const QString& name);
    void obrePropietats(QWidget* control);
    void propietatsBanda(ui::Panel* panel);
    bool nomUsat(const QString& name) const;
    QString nomLliure(const QString& prefix, int n) const;
    // A text or line of the size given at (1, 1) of BandaActual.
    FilaFormat nouDeBanda(const QString& nom, const char* cls, const char* tipus, int width,
                          int height) const;
    bool nomArxiu(const QString& triat, QString& nom) const;
    void ajustaFons();

    QObject* ratoli_; // takes the mouse of the bands and controls
    QScrollArea* scroll_;
    QWidget* fons_; // holds the panels; scrolled by scroll_
    std::vector<ControlDisseny> controls_;
    std::vector<FilaFormat> bandesSensePanell_; // band rows that got no panel
    std::array<FilaFormat, 6> bandes_;          // the band row of each panel (font, visibility)
    QString taulaActual_;                       // the table last loaded or written
    QString prova_;
    std::unique_ptr<report::TextMeasurer> mesura_;
};

// The main menu's three designer commands.
void RegistraDisseny();

} // namespace printing
