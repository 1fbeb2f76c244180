// The main block: start-up with its command words, the login, the main window's message loop and
// the shutdown.
#pragma once

#include "ui/form.h"

#include <QStringList>

namespace core {

class TFrmSplash : public ui::Form {
    Q_OBJECT
public:
    explicit TFrmSplash(QWidget* parent = nullptr);
    ui::Label* label1 = nullptr;
    void FormCreate();
};

// Runs the program with its command-line words (without the program name). Returns the exit code:
// 0 at every ordinary end, 1 when an exception ends the start-up or the shutdown.
int ProgramaPrincipal(const QStringList& arguments);

// The steps of the start-up that run before the command word is looked at: formats, program
// directory, settings. Tests call it to start the way the program does.
void IniciaPrograma();

}  // namespace core
