// Helpers of the tests that drive the core's windows: a laid-out installation copied per test,
// modal forms answered from the event loop, and typing as a user types.
#pragma once

#include "install/setup.h"
#include "ui/messages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

namespace formsfixture {

// One installation laid out per test program (hashing and the catalogues are slow under the
// sanitizers); each test works on a fresh copy of it. ADM01's password is "SECRET".
inline QString model() {
    static QTemporaryDir dir;
    static const bool fet = [] {
        install::LayOutInstallation((dir.path() + "/prog").toStdString(), "SECRET");
        return true;
    }();
    (void)fet;
    return dir.path() + "/prog";
}

inline void copiaArbre(const QString& de, const QString& a) {
    QDir().mkpath(a);
    for (const QFileInfo& f : QDir(de).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (f.isDir())
            copiaArbre(f.filePath(), a + "/" + f.fileName());
        else
            QFile::copy(f.filePath(), a + "/" + f.fileName());
    }
}

// Runs f on the modal form of type T once it shows. A form that f leaves open is a fault: it is
// closed (so that the test ends instead of waiting forever) and reported.
template <class T>
void QuanObert(std::function<void(T&)> f) {
    auto intents = std::make_shared<int>(0);
    auto prova = std::make_shared<std::function<void()>>();
    *prova = [=] {
        if (auto* w = dynamic_cast<T*>(QApplication::activeModalWidget()); w && w->isVisible()) {
            f(*w);
            QPointer<T> obert(w);
            QTimer::singleShot(3000, [obert] {
                if (!obert || !obert->isVisible()) return;
                ADD_FAILURE() << "the form was left open";
                obert->QDialog::done(ui::mrCancel);
            });
            return;
        }
        if (++*intents > 1000) {
            ADD_FAILURE() << "the form never showed";
            return;
        }
        QTimer::singleShot(10, *prova);
    };
    QTimer::singleShot(0, *prova);
}

// Types a text as keys (the characters QTest cannot type go as key events carrying their text).
inline void escriu(QWidget* w, const QString& text) {
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Backspace);
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClicks(w, QString(c));
        } else {
            QKeyEvent prem(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &prem);
            QKeyEvent deixa(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &deixa);
        }
    }
}

// The texts of every box a responder answered.
inline QStringList textos(const ui::ScopedMessageResponder& r) {
    QStringList out;
    for (const auto& m : r.requests()) out << m.text;
    return out;
}

}  // namespace formsfixture
