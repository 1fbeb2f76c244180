// The error log of the application: every exception that reaches the application's handler is
// appended to the log file and then shown.
#pragma once

#include <QString>

#include <exception>

namespace core {

class TAppException {
public:
    TAppException() = default;

    const QString& ErrorLog() const { return errorLog_; }
    void setErrorLog(const QString& path) {
        if (path != errorLog_) errorLog_ = path;
    }
    const QString& UserName() const { return userName_; }
    void setUserName(const QString& user) { if (user != userName_) userName_ = user.left(255); }
    bool ShowExcep() const { return showExcep_; }
    void setShowExcep(bool show) { showExcep_ = show; }

    // Appends the record of the exception to the log (created when missing) and shows its message.
    // A log that cannot be written does not stop the message from being shown.
    void GestionaExcepcio(const std::exception& e);
    void GestionaExcepcio(const QString& message);

    // Appends one record; false when the file could not be written. The log is never written through
    // a symbolic link: a link in its place is replaced by a new log, and `avis` says so.
    bool EscriuRegistre(const QString& message, QString* avis = nullptr) const;

private:
    QString errorLog_;
    QString userName_;
    bool showExcep_ = true;
};

}  // namespace core
