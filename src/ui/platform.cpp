#include "ui/platform.h"

#include "ui/exceptions.h"
#include "ui/idioma.h"
#include "ui/messages.h"

#include <QApplication>
#include <QAudioDevice>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QSoundEffect>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace ui {

// ---- Launcher

bool StartProgram(const QString& program, const QStringList& arguments, const QString& workingDir,
                  qint64* pid) {
    if (program.isEmpty()) return false;
    return QProcess::startDetached(program, arguments, workingDir, pid);
}

bool OpenWithDesktop(const QString& path) {
    return StartProgram(QStringLiteral("xdg-open"), {path});
}

// ---- Sound

namespace {

// The playing time of a PCM wave file from its header; -1 when the header cannot be read.
qint64 waveMillis(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray h = f.read(4096);
    if (h.size() < 44 || !h.startsWith("RIFF") || h.mid(8, 4) != "WAVE") return -1;
    auto u32 = [&](int at) {
        return quint32(quint8(h[at])) | quint32(quint8(h[at + 1])) << 8 | quint32(quint8(h[at + 2])) << 16 |
               quint32(quint8(h[at + 3])) << 24;
    };
    quint32 byteRate = 0;
    for (int at = 12; at + 8 <= h.size();) {
        const QByteArray id = h.mid(at, 4);
        const quint32 len = u32(at + 4);
        if (id == "fmt " && at + 16 <= h.size()) byteRate = u32(at + 8 + 8);
        if (id == "data") {
            if (byteRate == 0) return -1;
            const qint64 dataLen = std::min<qint64>(len, f.size() - at - 8);
            return dataLen * 1000 / byteRate;
        }
        at += 8 + int(len) + (len & 1);
    }
    return -1;
}

} // namespace

bool PlaySoundFile(const QString& path, bool waitForEnd) {
    if (path.isEmpty() || !QFileInfo(path).isFile()) return false;
    if (QMediaDevices::audioOutputs().isEmpty()) return false;
    const qint64 millis = waveMillis(path);
    if (millis < 0) return false;
    // The effect lives until it has played; without waiting it deletes itself when done.
    auto* effect = new QSoundEffect(QMediaDevices::defaultAudioOutput());
    effect->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    QPointer<QSoundEffect> guard(effect);
    QEventLoop loop;
    bool failed = false;
    QObject::connect(effect, &QSoundEffect::statusChanged, effect, [&, effect] {
        if (effect->status() == QSoundEffect::Ready) effect->play();
        if (effect->status() == QSoundEffect::Error) {
            failed = true;
            loop.quit();
        }
    });
    QObject::connect(effect, &QSoundEffect::playingChanged, effect, [&, effect] {
        if (!effect->isPlaying() && effect->status() == QSoundEffect::Ready) loop.quit();
    });
    if (effect->status() == QSoundEffect::Ready) effect->play();
    if (!waitForEnd) {
        QObject::disconnect(effect, nullptr, nullptr, nullptr);
        QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
            if (effect->status() == QSoundEffect::Ready) effect->play();
            if (effect->status() == QSoundEffect::Error) effect->deleteLater();
        });
        QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
            if (!effect->isPlaying()) effect->deleteLater();
        });
        QTimer::singleShot(millis + 5000, effect, [effect] { effect->deleteLater(); });
        return true;
    }
    // A device that never reports the end must not hang the program: wait at most a little
    // longer than the sound lasts.
    QTimer::singleShot(millis + 1500, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    delete guard.data();
    return !failed;
}

// ---- Help

namespace {

QString& helpDir() {
    static QString d;
    return d;
}

HelpResponder& helpResponder() {
    static HelpResponder r;
    return r;
}

QString findNoCase(const QString& dir, const QStringList& names) {
    QDir d(dir);
    if (!d.exists()) return {};
    const QStringList entries = d.entryList(QDir::Files);
    for (const QString& n : names)
        for (const QString& e : entries)
            if (e.compare(n, Qt::CaseInsensitive) == 0) return d.filePath(e);
    return {};
}

class HelpWindow : public QDialog {
public:
    HelpWindow() {
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(TextIdioma(QStringLiteral("Ajuda"), QStringLiteral("Ayuda")));
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        browser = new QTextBrowser(this);
        browser->setOpenLinks(true);
        l->addWidget(browser);
        resize(640, 480);
    }
    QTextBrowser* browser;
};

} // namespace

void SetHelpDirectory(const QString& dir) {
    helpDir() = dir;
}
QString HelpDirectory() {
    return helpDir();
}

QString HelpPage(int context) {
    if (helpDir().isEmpty()) return {};
    if (context > 0) {
        const QString n = QString::number(context);
        const QString page = findNoCase(helpDir(), {n + QStringLiteral(".html"), n + QStringLiteral(".htm")});
        if (!page.isEmpty()) return page;
    }
    return findNoCase(helpDir(), {QStringLiteral("index.html"), QStringLiteral("index.htm")});
}

HelpResponder SetHelpResponder(HelpResponder r) {
    return std::exchange(helpResponder(), std::move(r));
}

void ShowHelpContext(int context) {
    const QString page = HelpPage(context);
    if (helpResponder()) return helpResponder()(context, page);
    if (page.isEmpty()) return Beep();
    static QPointer<HelpWindow> window;
    if (!window) window = new HelpWindow;
    window->browser->setSource(QUrl::fromLocalFile(page));
    window->show();
    window->raise();
    window->activateWindow();
}

// ---- Printing a window

bool PrintWindowImage(QWidget* w, QPrinter& printer) {
    if (!w) return false;
    const QPixmap image = w->grab();
    if (image.isNull()) return false;
    QPainter p;
    if (!p.begin(&printer)) return false;
    const QRect page = p.viewport();
    QSize size = image.size();
    // The window at its screen size (96 dpi) on paper, smaller when it does not fit.
    const double scale = std::min({printer.resolution() / 96.0, double(page.width()) / size.width(),
                                   double(page.height()) / size.height()});
    size = QSize(int(size.width() * scale), int(size.height() * scale));
    p.drawPixmap(QRect(page.topLeft(), size), image);
    return p.end();
}

void PrintWindow(QWidget* w) {
    QPrinter printer(QPrinter::HighResolution);
    if (QPrinterInfo::defaultPrinter().isNull()) {
        QPrintDialog d(&printer, w);
        if (d.exec() != QDialog::Accepted) return;
    }
    if (!PrintWindowImage(w, printer))
        throw Exception(TextIdioma(QStringLiteral("No s'ha pogut imprimir."),
                                   QStringLiteral("No se ha podido imprimir.")));
}

} // namespace ui
