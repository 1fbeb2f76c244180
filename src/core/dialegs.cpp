/*
 * Forwards a text to the shared message dialog; the three functions differ in nothing but the
 * severity they pass.
 */
#include "core/dialegs.h"

namespace core {

void MissatgeError(const QString& text) { ui::MessageDlg(text, ui::MsgDlgType::mtError, ui::mbOK); }
void MissatgeInformacio(const QString& text) { ui::MessageDlg(text, ui::MsgDlgType::mtInformation, ui::mbOK); }
void MissatgeAvis(const QString& text) { ui::MessageDlg(text, ui::MsgDlgType::mtWarning, ui::mbOK); }

}  // namespace core
