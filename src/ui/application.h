// The application object: the last guard that keeps an exception from crossing Qt's event loop
// when one escapes from an event function the program overrides itself.
#pragma once

#include <QApplication>

namespace ui {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* e) override;
};

} // namespace ui
