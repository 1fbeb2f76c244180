// The platform adapters: starting a program with an argument list, sounds, help pages and printing
// the image of a window.
#include "ui/form.h"
#include "ui/platform.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace ui;

namespace {

void writeFile(const QString& path, const QByteArray& b) {
    QFile f(path);
    // ASSERT_TRUE returns without a value, so the helper has to be void. The file is closed when
    // it goes out of scope, which gets the bytes written before a reader opens it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
}

// The started program runs on its own, so the result is polled for. The final newline marks a
// complete file: a half-written one is read again 20 ms later, and after the time limit the result
// is empty.
QByteArray waitForFile(const QString& path, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray b = f.readAll();
            if (b.endsWith('\n')) return b;
        }
        QThread::msleep(20);
    }
    return {};
}

TEST(StartProgram, ArgumentsReachTheProgramAsTheyAre) {
    QTemporaryDir dir;
    const QString script = dir.filePath("copiaseg.sh");
    // The script writes its first argument and a newline to the file named by the second. It is
    // handed to /bin/sh to read, so it needs no execute permission.
    writeFile(script, "printf '%s\\n' \"$1\" > \"$2\"\n");
    const QString out = dir.filePath("out.txt");
    // An argument that a shell would run as a second command.
    const QString tricky = dir.path() + "/dir with spaces; touch " + dir.filePath("HACKED") + " $(id)";
    ASSERT_TRUE(StartProgram("/bin/sh", {script, tricky, out}, dir.path()));
    // The spaces, the semicolon and "$(id)" have to arrive as one argument, unsplit and
    // unexpanded. Waiting here also means the program has done its work before the next check
    // looks for HACKED.
    EXPECT_EQ(waitForFile(out), (tricky + "\n").toUtf8());
    EXPECT_FALSE(QFile::exists(dir.filePath("HACKED")));
    EXPECT_FALSE(StartProgram(dir.filePath("no-such-program"), {}));
    EXPECT_FALSE(StartProgram({}, {}));
}

QByteArray silentWave(int millis) {
    // At 8000 samples a second and one byte a sample, 200 ms give 1600 bytes.
    const quint32 rate = 8000, bytes = rate * quint32(millis) / 1000;
    QByteArray h;
    // WAVE numbers are little-endian, so the bytes are written from the lowest up, whatever the
    // order of the machine.
    auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            h += char((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&](quint16 v) { h += char(v & 0xFF), h += char(v >> 8); };
    h += "RIFF";
    // This size counts what follows it: 36 bytes of header and the samples, so 1636 for 200 ms.
    u32(36 + bytes);
    h += "WAVEfmt ";
    // The format block is 16 bytes long: PCM, one channel, sample rate, bytes per second, bytes
    // per sample and 8 bits. The two rates are equal because a sample is one byte.
    u32(16), u16(1), u16(1), u32(rate), u32(rate), u16(1), u16(8);
    h += "data";
    u32(bytes);
    // Eight-bit samples are unsigned, so silence is the middle value 0x80 and not zero.
    h += QByteArray(int(bytes), char(0x80));
    return h;
}

TEST(PlaySoundFile, MissingFilesAndMissingDevicesAreSilent) {
    QTemporaryDir dir;
    EXPECT_FALSE(PlaySoundFile(dir.filePath("eliminar.wav")));
    writeFile(dir.filePath("bad.wav"), "not a wave file");
    EXPECT_FALSE(PlaySoundFile(dir.filePath("bad.wav")));
    // A real sound plays to its end, or nothing happens without an audio output; either way the
    // call returns soon after the sound's length and raises nothing.
    writeFile(dir.filePath("Fin.wav"), silentWave(200));
    QElapsedTimer t;
    t.start();
    EXPECT_NO_THROW(PlaySoundFile(dir.filePath("Fin.wav")));
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_NO_THROW(PlaySoundFile(dir.filePath("Fin.wav"), false));
}

TEST(Help, PagesByContextNumber) {
    QTemporaryDir dir;
    writeFile(dir.filePath("301.html"), "<html>Clients</html>");
    writeFile(dir.filePath("3011.HTM"), "<html>Fitxa</html>");
    writeFile(dir.filePath("Index.html"), "<html>Index</html>");
    SetHelpDirectory(dir.path());
    EXPECT_EQ(HelpPage(301), dir.filePath("301.html"));
    // The whole number has to match, so 3011 does not open the page of 301, and the ending may be
    // ".HTM" in capitals. A number without a page falls back to the index.
    EXPECT_EQ(HelpPage(3011), dir.filePath("3011.HTM"));
    EXPECT_EQ(HelpPage(999), dir.filePath("Index.html"));
    EXPECT_EQ(HelpPage(0), dir.filePath("Index.html"));
    std::vector<std::pair<int, QString>> shown;
    // The responder receives the number and the page in place of the window. It is removed
    // straight after the call because it refers to a local, and because the last step needs the
    // real window.
    SetHelpResponder([&](int c, const QString& p) { shown.emplace_back(c, p); });
    ShowHelpContext(301);
    SetHelpResponder({});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].second, dir.filePath("301.html"));
    // Without the index there is nothing to fall back to, and the page is an empty string.
    QFile::remove(dir.filePath("Index.html"));
    EXPECT_EQ(HelpPage(999), "");
    SetHelpDirectory({});
    EXPECT_EQ(HelpPage(301), "");
    // The window itself opens on the page.
    SetHelpDirectory(dir.path());
    EXPECT_NO_THROW(ShowHelpContext(301));
    SetHelpDirectory({});
}

TEST(PrintWindow, TheImageOfTheWindowGoesToThePrinter) {
    QTemporaryDir dir;
    Form f;
    f.setClientSize(300, 200);
    NewLabel(&f, "LblNomNotes", {8, 8, 200, 13}, "Client: 12  JOAN SOLER");
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QPrinter printer(QPrinter::HighResolution);
    // PDF output needs no printer on the machine.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("fitxa.pdf"));
    ASSERT_TRUE(PrintWindowImage(&f, printer));
    // The file is read as soon as the call returns, so the print job has to be finished inside it.
    QFile pdf(dir.filePath("fitxa.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    EXPECT_GT(pdf.size(), 1000);
    EXPECT_FALSE(PrintWindowImage(nullptr, printer));
}

} // namespace
