/*
 * Keeps an INI file in memory as a list of lines, each marked as section header, key or neither,
 * so that lines it does not understand are written back too. Reload fills the list and notes the
 * encoding and line ends. Lookups go from findSection to findKey, and the typed readers and
 * writers pass through ReadString and WriteString. Each change ends in save, which rebuilds the
 * whole file from the list, so call Reload first to pick up what another program wrote.
 */
#include "ui/inifile.h"

#include "ui/exceptions.h"
#include "ui/format.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace ui {

namespace {

// Code page 1252: 0x80..0x9F differ from Latin-1.
const char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString fromCp1252(const QByteArray& b) {
    QString s;
    s.reserve(b.size());
    for (char ch : b) {
        // A plain char may be signed, and bytes from 0x80 up would then compare as negative. Byte
        // 0x85 takes entry 5 of the table, 0x2026; bytes outside 0x80..0x9F equal their Unicode
        // value.
        const unsigned char c = static_cast<unsigned char>(ch);
        s += c >= 0x80 && c < 0xA0 ? QChar(kCp1252High[c - 0x80]) : QChar(c);
    }
    return s;
}

QByteArray toCp1252(const QString& s) {
    QByteArray b;
    b.reserve(s.size());
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u < 0x100)) {
            b += char(u);
            continue;
        }
        // 0x2026 is found at i = 5 and gives byte 0x85; a character the table lacks is written as
        // a question mark.
        char out = '?';
        for (int i = 0; i < 32; ++i)
            if (kCp1252High[i] == u) out = char(0x80 + i);
        b += out;
    }
    return b;
}

} // namespace

IniFile::IniFile(const QString& fileName) : fileName_(fileName) {
    Reload();
}

void IniFile::Reload() {
    // Emptied before opening, so a file that cannot be opened leaves no lines and lookups return
    // their defaults.
    lines_.clear();
    QFile f(fileName_);
    if (!f.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = f.readAll();
    auto decoder = QStringDecoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    // Bytes that are not valid UTF-8 are decoded again from the start as code page 1252, and save
    // follows the same choice. Plain ASCII counts as UTF-8.
    utf8_ = !decoder.hasError();
    if (!utf8_) text = fromCp1252(bytes);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    eol_ = text.contains(QLatin1String("\r\n")) || !text.contains(QLatin1Char('\n')) ? QStringLiteral("\r\n")
                                                                                     : QStringLiteral("\n");
    finalEol_ = text.isEmpty() || text.endsWith(QLatin1Char('\n'));
    QStringList raw = text.split(QLatin1Char('\n'));
    // Text ending in a line end splits into one extra empty item: "a=1\n" gives "a=1" and "".
    // Kept, it would add a blank line to the file at the next save.
    if (!raw.isEmpty() && raw.back().isEmpty() && finalEol_) raw.removeLast();
    for (QString l : raw) {
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
        Line line;
        line.text = l;
        const QString t = l.trimmed();
        if (t.startsWith(QLatin1Char('[')) && t.contains(QLatin1Char(']'))) {
            line.isSection = true;
            // In "[ Main ] x" the "]" is at 7, so mid takes 6 characters and trimming leaves
            // "Main".
            line.section = t.mid(1, t.indexOf(QLatin1Char(']')) - 1).trimmed();
        } else if (!t.isEmpty() && !t.startsWith(QLatin1Char(';')) && t.contains(QLatin1Char('='))) {
            line.isKey = true;
            line.key = t.left(t.indexOf(QLatin1Char('='))).trimmed();
        }
        lines_.push_back(std::move(line));
    }
}

int IniFile::findSection(const QString& section) const {
    const QString s = section.trimmed();
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].isSection && lines_[i].section.compare(s, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

int IniFile::sectionEnd(int header) const {
    size_t i = size_t(header) + 1;
    while (i < lines_.size() && !lines_[i].isSection)
        ++i;
    return int(i);
}

// A header of -1 is accepted so that callers can pass the result of findSection straight in. The
// first of two equal keys wins, as the first of two equal headers does in findSection.
int IniFile::findKey(int header, const QString& ident) const {
    if (header < 0) return -1;
    const QString k = ident.trimmed();
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i)
        if (lines_[size_t(i)].isKey && lines_[size_t(i)].key.compare(k, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString IniFile::ReadString(const QString& section, const QString& ident, const QString& def) const {
    const int k = findKey(findSection(section), ident);
    if (k < 0) return def;
    const QString& t = lines_[size_t(k)].text;
    // Cuts at the first "=", so "a=b=c" reads as "b=c". A key with nothing after the sign gives
    // "", not the default.
    return t.mid(t.indexOf(QLatin1Char('=')) + 1).trimmed();
}

int IniFile::ReadInteger(const QString& section, const QString& ident, int def) const {
    return StrToIntDef(ReadString(section, ident), def);
}

bool IniFile::ReadBool(const QString& section, const QString& ident, bool def) const {
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

double IniFile::ReadFloat(const QString& section, const QString& ident, double def) const {
    return StrToFloatDef(ReadString(section, ident), def);
}

void IniFile::WriteString(const QString& section, const QString& ident, const QString& value) {
    const QString key = ident.trimmed();
    const QString text = key + QLatin1Char('=') + value;
    int header = findSection(section);
    if (header < 0) {
        // A new section goes at the end, after a blank line when the file has content.
        if (!lines_.empty() && !lines_.back().text.trimmed().isEmpty()) lines_.push_back(Line{});
        Line h;
        h.text = QLatin1Char('[') + section.trimmed() + QLatin1Char(']');
        h.section = section.trimmed();
        h.isSection = true;
        lines_.push_back(h);
        header = int(lines_.size()) - 1;
    }
    const int k = findKey(header, key);
    if (k >= 0) {
        // The key keeps the spelling found in the file, but blanks around "=" go: writing 81 to
        // "port" over "Port = 80" leaves "Port=81".
        lines_[size_t(k)].text = lines_[size_t(k)].key + QLatin1Char('=') + value;
    } else {
        // After the section's last non-blank line, so blank lines between sections stay.
        int at = sectionEnd(header);
        // With "[A]", "x=1", a blank line and "[B]", at starts at 3 and steps back to 2, so the
        // new key lands right under "x=1". The header bound keeps it below its own header when the
        // section is empty.
        while (at - 1 > header && lines_[size_t(at - 1)].text.trimmed().isEmpty())
            --at;
        Line l;
        l.text = text;
        l.key = key;
        l.isKey = true;
        lines_.insert(lines_.begin() + at, l);
    }
    save();
}

void IniFile::WriteInteger(const QString& section, const QString& ident, int value) {
    WriteString(section, ident, QString::number(value));
}

void IniFile::WriteBool(const QString& section, const QString& ident, bool value) {
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::WriteFloat(const QString& section, const QString& ident, double value) {
    WriteString(section, ident, FloatToStr(value));
}

bool IniFile::SectionExists(const QString& section) const {
    return findSection(section) >= 0;
}

bool IniFile::ValueExists(const QString& section, const QString& ident) const {
    return findKey(findSection(section), ident) >= 0;
}

QStringList IniFile::ReadSection(const QString& section) const {
    QStringList out;
    const int h = findSection(section);
    if (h < 0) return out;
    const int end = sectionEnd(h);
    for (int i = h + 1; i < end; ++i)
        if (lines_[size_t(i)].isKey) out << lines_[size_t(i)].key;
    return out;
}

QStringList IniFile::ReadSections() const {
    QStringList out;
    for (const Line& l : lines_)
        if (l.isSection) out << l.section;
    return out;
}

void IniFile::EraseSection(const QString& section) {
    const int h = findSection(section);
    if (h < 0) return;
    // Runs up to the next header, so comments and blank lines inside the section go with it.
    lines_.erase(lines_.begin() + h, lines_.begin() + sectionEnd(h));
    save();
}

void IniFile::DeleteKey(const QString& section, const QString& ident) {
    const int k = findKey(findSection(section), ident);
    if (k < 0) return;
    lines_.erase(lines_.begin() + k);
    save();
}

void IniFile::save() {
    QString text;
    for (size_t i = 0; i < lines_.size(); ++i) {
        text += lines_[i].text;
        if (i + 1 < lines_.size() || finalEol_) text += eol_;
    }
    QSaveFile f(fileName_);
    const QByteArray bytes = utf8_ ? text.toUtf8() : toCp1252(text);
    // The order of the tests matters: commit replaces the file only after every byte has been
    // accepted.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw Exception(QStringLiteral("Cannot write the file ") + fileName_);
}

} // namespace ui
