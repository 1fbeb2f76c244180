#include "ui/application.h"

#include "ui/exceptions.h"

namespace ui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* e) {
    try {
        return QApplication::notify(receiver, e);
    } catch (...) {
        HandleCurrentException();
        return true;
    }
}

} // namespace ui
