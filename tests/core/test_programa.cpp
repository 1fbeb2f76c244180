/*
 * Runs the whole program start in-process against a copy of a real installation and judges it by
 * its exit code, its messages and the files it leaves. One installation is laid out for all tests;
 * the fixture copies it, points KORVELD_DIR at the copy and removes the settings file. Whether
 * KORVELD.ini exists afterwards therefore tells if that run wrote it.
 */
#include "core/globals.h"
#include "core/passw.h"
#include "core/programa.h"
#include "core/registre.h"
#include "dbf/table.h"
#include "install/setup.h"
#include "ui/messages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

using namespace core;

namespace {

// One fresh installation for the whole test program (laying one out hashes a password).
const QString& installation() {
    // Static, so the directory lasts until the test program ends and is then removed with its
    // contents.
    static QTemporaryDir dir;
    static bool laid = false;
    if (!laid) {
        install::LayOutInstallation(dir.path().toStdString() + "/inst", "SECRET");
        laid = true;
    }
    static const QString path = dir.path() + "/inst";
    return path;
}

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        // Each test gets its own copy of the installation's general directory.
        root = tmp.path() + "/";
        copyTree(installation(), root);
        qputenv("KORVELD_DIR", root.toUtf8());
        QFile::remove(root + "KORVELD.ini");
    }
    void TearDown() override { qunsetenv("KORVELD_DIR"); }
    static void copyTree(const QString& from, const QString& to) {
        QDir().mkpath(to);
        // Leaving out "." and ".." matters: with them the recursion would never end.
        for (const QFileInfo& fi : QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            if (fi.isDir()) copyTree(fi.filePath(), to + "/" + fi.fileName());
            else QFile::copy(fi.filePath(), to + "/" + fi.fileName());
        }
    }
    QTemporaryDir tmp;
    QString root;
};

// Answers the first modal window that comes up with the given result.
void answerModal(int result) {
    // The timer fires only inside a running event loop, so this is called before the window opens.
    // While no dialog is up it arms itself again, every 50 ms, until one can be closed.
    QTimer::singleShot(50, [result] {
        if (auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget())) w->done(result);
        else answerModal(result);
    });
}

}  // namespace

TEST_F(Program, ReindexEndsWithoutWritingTheSettings) {
    ui::ScopedMessageResponder answers;
    EXPECT_EQ(ProgramaPrincipal({"rein"}), 0);
    EXPECT_FALSE(QFile::exists(root + "KORVELD.ini"));
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers.last().text, "S'han optimitzat les taules i\n creat els Indexs de l'aplicació.");
    dbf::Table users;
    users.open((root + "DBGEN").toStdString(), "ZAX.DLL");
    EXPECT_FALSE(users.indexDefs().empty());
    EXPECT_TRUE(users.checkIndexes());
}

TEST_F(Program, BackupWordStartsTheScriptAndEnds) {
    QFile script(root + "copiaseg.sh");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script leaves its mark in the directory it gets as first argument, which proves both the
    // start and the argument.
    script.write("echo \"$1\" > \"$1/backup-ran\"\n");
    script.close();
    EXPECT_EQ(ProgramaPrincipal({"copia"}), 0);
    // The script may still be running when the program returns, so its mark is awaited for up to
    // 10 seconds.
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(root + "backup-ran") && t.elapsed() < 10000) QThread::msleep(20);
    ASSERT_TRUE(QFile::exists(root + "backup-ran"));
    EXPECT_FALSE(QFile::exists(root + "KORVELD.ini"));
}

TEST_F(Program, CancelledLoginStillWritesTheSettings) {
    answerModal(ui::mrCancel);
    EXPECT_EQ(ProgramaPrincipal({}), 0);
    EXPECT_FALSE(G().UsuariEntrat);
    EXPECT_TRUE(QFile::exists(root + "KORVELD.ini"));
}

TEST_F(Program, BadSettingsEndTheStartWithExitCodeOne) {
    // "abc" cannot be read as the number expected here, so the start must report it and return 1.
    QFile ini(root + "KORVELD.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[EURO]\r\nValor=abc\r\n");
    ini.close();
    ui::ScopedMessageResponder answers;
    EXPECT_EQ(ProgramaPrincipal({}), 1);
    ASSERT_FALSE(answers.empty());
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    RegistraOrdresCore();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
