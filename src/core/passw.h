// The login dialog (Tag 0) and the change of the current user's password (Tag 1).
#pragma once

#include "dbf/table.h"
#include "ui/form.h"

#include <cstdint>

namespace core {

// OK presses in login mode during this run; the third ends the dialog.
extern std::int16_t IntentsEntrada;

class TPasswordDlg : public ui::Form {
    Q_OBJECT
public:
    explicit TPasswordDlg(QWidget* parent = nullptr);

    ui::Label *LblUser, *LblContra, *LblNouPas, *LblVerifi;
    ui::Edit *EdUser, *EdPass, *EdNouPas, *EdVerifi;
    ui::Button *OKBtn, *CancelBtn, *BBnHelp;

    void FormShow();
    void OKBtnClick();

private:
    void canvia(dbf::Table& users);
};

}  // namespace core
