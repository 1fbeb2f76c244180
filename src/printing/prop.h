// The properties dialog of the layout designer: position and size of a text, line, picture or band,
// and what each kind has of its own (text, font and alignment; line kind and pen width; picture file,
// automatic size and stretch). The designer fills it, shows it and applies what comes back:
//
//     FrmProp->Prepara(PropEditat::TextFix, "Texte:", label->geometry(), true);
//     FrmProp->EdCaption->setText(label->text());
//     if (FrmProp->ShowModal() == ui::mrOk) ... FrmProp->Top, FrmProp->Left ...
//
// The dialog is confirmed only when every position, size and pen width is a whole number: a value
// that is not keeps it open, with a message, and nothing is applied.
#pragma once

#include "ui/form.h"

#include <QRect>

namespace printing {

// What the dialog edits.
enum class PropEditat { TextFix, CampDades, Linia, Grafic, Banda };

class TFrmProp : public ui::Form {
    Q_OBJECT
public:
    explicit TFrmProp(QWidget* parent = nullptr);

    ui::Label* LblNom;
    ui::Edit* EdCaption;
    ui::Label *LblTop, *LblLeft, *LblWidth, *LblHeight;
    ui::Edit *EdTop, *EdLeft, *EdWidth, *EdHeight;
    ui::CheckBox* ChkVisible;
    ui::Button* BtnFont;
    ui::Label* LblJustific;
    ui::ComboBox* cbAli;
    ui::Label* LTiplin;
    ui::ComboBox* Cbtiplin;
    ui::Label* LGruix;
    ui::Edit* EdGruix;
    ui::CheckBox *chkAutosize, *ChkStretch;
    ui::Button* BtnGrafic;
    ui::Button *BbnGravar, *BtnCancel;
    ui::FontDialog* FontDialog1;
    ui::FileDialog* OpenDialog1;

    // The picture file chosen (starts as the picture's current path).
    QString Grafic;
    // The values read back when the dialog was confirmed.
    int Top = 0, Left = 0, Width = 0, Height = 0, Gruix = 0;

    // Shows the controls of what is edited, with its name and its current geometry and visibility.
    void Prepara(PropEditat edita, const QString& nom, const QRect& geometria, bool visible);
    // The Spanish items of the two lists, the first one chosen.
    void ItemsCastella();

    void BtnFontClick();
    void BtnGraficClick();
    void BbnGravarClick();

private:
    PropEditat edita_ = PropEditat::TextFix;
};

} // namespace printing
