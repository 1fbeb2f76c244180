// A Windows-style INI file, read and written as the program's settings file always was:
// sections and keys are found without regard to case, values are the raw text after "=" (blanks
// around it removed, nothing else interpreted: "166,386" reads back as that text), and writing
// keeps every other line (comments, blank lines, unknown sections and keys) where it was.
//
// Each Write* changes the file at once, as the class library's INI object did; the new file is
// written beside the old one and renamed over it, so a failure never leaves half a file. The file
// keeps its line ends (CRLF for a new file) and its text encoding (UTF-8 when it reads as UTF-8,
// otherwise the Windows code page 1252).
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace ui {

class IniFile {
public:
    explicit IniFile(const QString& fileName); // a missing file reads as empty

    const QString& FileName() const { return fileName_; }

    QString ReadString(const QString& section, const QString& ident, const QString& def = {}) const;
    // Decimal or "$"/"0x" hexadecimal; the default when missing or not a number.
    int ReadInteger(const QString& section, const QString& ident, int def = 0) const;
    bool ReadBool(const QString& section, const QString& ident, bool def = false) const; // integer != 0
    // A real written with "," or "." as its decimal separator; the default otherwise.
    double ReadFloat(const QString& section, const QString& ident, double def = 0) const;

    // Each throws ui::Exception naming the file when it cannot be written.
    void WriteString(const QString& section, const QString& ident, const QString& value);
    void WriteInteger(const QString& section, const QString& ident, int value);
    void WriteBool(const QString& section, const QString& ident, bool value); // "1" / "0"
    // The shortest text of the value with the decimal separator in use.
    void WriteFloat(const QString& section, const QString& ident, double value);

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& ident) const;
    QStringList ReadSection(const QString& section) const; // the keys, in file order
    QStringList ReadSections() const;
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& ident);

    // Reads the file again (another station may have written it).
    void Reload();

private:
    struct Line {
        QString text;    // the line as read (without its end)
        QString section; // for a section header: its name
        QString key;     // for a key line: its key (trimmed)
        bool isSection = false;
        bool isKey = false;
    };
    int findSection(const QString& section) const;       // index of the header line, -1
    int sectionEnd(int header) const;                    // index after the section's last line
    int findKey(int header, const QString& ident) const; // index of the key line, -1
    void save();

    QString fileName_;
    std::vector<Line> lines_;
    QString eol_ = QStringLiteral("\r\n");
    bool utf8_ = true;
    bool finalEol_ = true;
};

} // namespace ui
