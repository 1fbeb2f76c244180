// What the tests of the document forms share: the numbering row of a table, the texts a user was
// shown, typing a line into a document's grid, and another station.
#pragma once

#include "fixture.h"

#include "ui/dbgrid.h"
#include "ui/messages.h"

#include <QProcess>

namespace mftest {

// Sets the numbering row of `table` in the company directory: automatic ("S") or typed ("N").
inline void numberingOf(const QString& dir, const char* table, const char* cauto, double last) {
    dbf::Table t;
    t.open(dir.toStdString(), "NUMERA.DBF");
    for (t.first(); !t.eof(); t.next())
        if (QString::fromStdString(t.asString("CTAULA")).trimmed() == table) {
            t.edit();
            t.setValue("CAUTO", cauto);
            t.setValue("NULTIM", last);
            t.post();
            return;
        }
    FAIL() << "no numbering row for " << table;
}

inline double lastNumberOf(const QString& dir, const char* table) {
    for (const Row& r : rows(dir, "NUMERA.DBF"))
        if (QString::fromStdString(r.at("CTAULA").toString()).trimmed() == table) return r.at("NULTIM").toDouble();
    return -1;
}

inline QStringList texts(const ui::ScopedMessageResponder& answers) {
    QStringList out;
    for (const ui::MessageRequest& r : answers.requests())
        out << r.text;
    return out;
}

// Types a new line in a document form's grid: Insert, the quantity, the article code, and out of the
// grid to the footnote, which posts the line and totals the document.
template <class Form> void typeLine(Form& f, const char* quantity, const char* code) {
    ui::DBGrid* g = f.GrFRESLIN;
    focus(g);
    QTest::keyClick(g, Qt::Key_Insert);
    ui::DBGridModel& m = g->gridModel();
    const int row = m.rowCount() - 1;
    g->setCurrentIndex(m.index(row, 0));
    ASSERT_TRUE(m.setData(m.index(row, 0), quantity, Qt::EditRole));
    g->setCurrentIndex(m.index(row, 1));
    ASSERT_TRUE(m.setData(m.index(row, 1), code, Qt::EditRole));
    g->setCurrentIndex(m.index(row, 2));
    focus(f.EditNOTAPEU);
}

// Shows a list form as the menu does, and waits until it is the active window.
template <class List> void showList(std::unique_ptr<List>& list) {
    list = std::make_unique<List>();
    list->show();
    list->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(list.get()));
}

// Another station of the installation: a process that claims temporary lines or holds a record lock
// (tests/documents/station.cpp) until it is told to go, or is killed.
class Station {
public:
    explicit Station(const QStringList& args) {
        p_.start(QStringLiteral(KORVELD_STATION), args);
        p_.waitForStarted();
        p_.waitForReadyRead(20000);
        line_ = QString::fromUtf8(p_.readLine()).trimmed();
    }
    ~Station() { stop(); }
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;
    void stop() {
        if (p_.state() == QProcess::NotRunning) return;
        p_.closeWriteChannel();
        if (!p_.waitForFinished(20000)) p_.kill();
        p_.waitForFinished();
    }
    void kill() {
        p_.kill();
        p_.waitForFinished();
    }
    // The line it printed when it was ready.
    const QString& line() const { return line_; }

private:
    QProcess p_;
    QString line_;
};

} // namespace mftest
