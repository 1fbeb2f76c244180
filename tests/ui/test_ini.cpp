// The settings file: reading without regard to case, writing that keeps every other line.
#include "ui/exceptions.h"
#include "ui/format.h"
#include "ui/inifile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace ui;

namespace {

// Reads the raw bytes with no text conversion, so line ends and the code page can be compared
// exactly.
QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// ASSERT_TRUE returns from the enclosing function, which is why this one has to be void. The file
// is flushed and closed when f goes out of scope.
void writeAll(const QString& path, const QByteArray& b) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
}

// The sample gathers what a rewrite could spoil: comments, spaces around "=", a key without a
// value, a blank line between sections, and reals with either separator.
const QByteArray kSettings = "; KORVELD settings\r\n"
                             "[Empresa]\r\n"
                             "Inicial=ABC\r\n"
                             "  Ultima = S  \r\n"
                             "Buit=\r\n"
                             "\r\n"
                             "[EURO]\r\n"
                             "Canvi=166,386\r\n"
                             "; a comment inside a section\r\n"
                             "Punt=166.386\r\n"
                             "[Idioma]\r\n"
                             "Idioma=C\r\n"
                             "[Other]\r\n"
                             "Unknown=keep me\r\n";

// Each test gets a fresh copy in its own temporary directory, which is removed with the fixture,
// so tests can write freely.
class IniTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("KORVELD.ini");
        writeAll(path, kSettings);
    }
    QTemporaryDir dir;
    QString path;
};

TEST_F(IniTest, ReadsWithoutRegardToCase) {
    IniFile ini(path);
    // Spaces around key and value are trimmed. A key that is present but empty gives "", and the
    // default is used only when the key or its section is missing.
    const struct {
        const char *section, *key, *expected;
    } cases[] = {
        {"empresa", "INICIAL", "ABC"},   {"EMPRESA", "ultima", "S"},    {"euro", "canvi", "166,386"},
        {"Empresa", "Buit", ""},         {"Empresa", "Missing", "def"}, {"Nowhere", "Inicial", "def"},
        {"other", "unknown", "keep me"},
    };
    for (auto& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "def"), QString::fromLatin1(c.expected)) << c.key;
    EXPECT_DOUBLE_EQ(ini.ReadFloat("EURO", "Canvi", 0), 166.386);
    // Comma and point are both accepted on reading, whichever separator is in use.
    EXPECT_DOUBLE_EQ(ini.ReadFloat("EURO", "Punt", 0), 166.386);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("EURO", "Missing", 1.5), 1.5);
    // "ABC" is not a number, so the default comes back and nothing is raised.
    EXPECT_EQ(ini.ReadInteger("Empresa", "Inicial", 7), 7);
    EXPECT_FALSE(ini.ReadBool("Empresa", "Missing", false));
    EXPECT_TRUE(ini.SectionExists("idioma"));
    EXPECT_TRUE(ini.ValueExists("IDIOMA", "idioma"));
    // Names come back in the file's own spelling and order, whatever the case used to ask.
    EXPECT_EQ(ini.ReadSection("empresa"), QStringList({"Inicial", "Ultima", "Buit"}));
    EXPECT_EQ(ini.ReadSections(), QStringList({"Empresa", "EURO", "Idioma", "Other"}));
}

TEST_F(IniTest, WritingKeepsEveryOtherLine) {
    {
        IniFile ini(path);
        ini.WriteString("IDIOMA", "IDIOMA", "E");        // an existing key, in place, its own spelling
        ini.WriteInteger("empresa", "Copies", 2);        // a new key after the section's last key
        ini.WriteBool("Seguretat", "Contrasenya", true); // a new section at the end
    }
    // "Copies" goes in right after "Buit=", ahead of the blank line that parts the sections. The
    // new section is set off by a blank line of its own, and true is written as 1.
    const QByteArray expected = "; KORVELD settings\r\n"
                                "[Empresa]\r\n"
                                "Inicial=ABC\r\n"
                                "  Ultima = S  \r\n"
                                "Buit=\r\n"
                                "Copies=2\r\n"
                                "\r\n"
                                "[EURO]\r\n"
                                "Canvi=166,386\r\n"
                                "; a comment inside a section\r\n"
                                "Punt=166.386\r\n"
                                "[Idioma]\r\n"
                                "Idioma=E\r\n"
                                "[Other]\r\n"
                                "Unknown=keep me\r\n"
                                "\r\n"
                                "[Seguretat]\r\n"
                                "Contrasenya=1\r\n";
    EXPECT_EQ(readAll(path), expected);
    // A second object reads the file anew, so the values come from the disk and not from the
    // memory of the first.
    IniFile again(path);
    EXPECT_EQ(again.ReadString("Idioma", "Idioma"), "E");
    EXPECT_EQ(again.ReadInteger("Empresa", "Copies", 0), 2);
    EXPECT_TRUE(again.ReadBool("seguretat", "contrasenya", false));
}

TEST_F(IniTest, RealsAreWrittenWithTheSeparatorInUse) {
    // The format settings are shared by the whole program, so they are copied here and put back
    // below.
    const FormatSettings saved = Formats();
    IniFile ini(path);
    ini.WriteFloat("EURO", "Canvi", 166.386);
    // The temporary object reads the file while ini is still alive, so each write must reach the
    // disk at once.
    EXPECT_EQ(IniFile(path).ReadString("EURO", "Canvi"), "166,386");
    Formats().DecimalSeparator = u'.';
    ini.WriteFloat("EURO", "Canvi", 166.386);
    EXPECT_EQ(IniFile(path).ReadString("EURO", "Canvi"), "166.386");
    Formats() = saved;
    // A whole number is written without a separator or decimals, and the missing section is
    // created.
    ini.WriteFloat("IRPF", "Percent", 20);
    EXPECT_EQ(IniFile(path).ReadString("IRPF", "Percent"), "20");
}

TEST_F(IniTest, EraseAndDelete) {
    IniFile ini(path);
    ini.DeleteKey("empresa", "ULTIMA");
    // The whole section goes, its inner comment included, while the sections around it stay.
    ini.EraseSection("euro");
    IniFile again(path);
    EXPECT_FALSE(again.ValueExists("Empresa", "Ultima"));
    EXPECT_EQ(again.ReadString("Empresa", "Inicial"), "ABC");
    EXPECT_FALSE(again.SectionExists("EURO"));
    EXPECT_EQ(again.ReadString("Idioma", "Idioma"), "C");
    EXPECT_TRUE(readAll(path).startsWith("; KORVELD settings\r\n[Empresa]\r\nInicial=ABC\r\nBuit=\r\n"));
}

TEST(IniFile, KeepsTheCodePageAndLineEndsOfTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("old.ini");
    // In this code page the byte E0 is "à". Read as UTF-8 it would be invalid, and writing it back
    // would damage a line that nobody changed.
    writeAll(path, "[Empresa]\nNom=Catal\xe0\n"); // a Windows file: code page 1252, LF here
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString("Empresa", "Nom"), QString::fromUtf8("Català"));
    ini.WriteString("Empresa", "Poble", QString::fromUtf8("Lleida i Móra"));
    // The old line is unchanged byte for byte, and the added one follows the file's habits: "ó" as
    // the single byte F3 and a plain LF.
    EXPECT_EQ(readAll(path), QByteArray("[Empresa]\nNom=Catal\xe0\nPoble=Lleida i M\xf3ra\n"));
}

TEST(IniFile, ANewFileIsCreatedAndAFailedWriteRaises) {
    QTemporaryDir dir;
    const QString path = dir.filePath("new.ini");
    IniFile ini(path);
    // A missing file reads as an empty one, so the default is returned and no error is raised.
    EXPECT_EQ(ini.ReadString("A", "B", "x"), "x");
    ini.WriteString("General", "Versio", "1.0");
    // With no file to imitate, lines end in CR LF, and the first section has no blank line before
    // it.
    EXPECT_EQ(readAll(path), QByteArray("[General]\r\nVersio=1.0\r\n"));
    // Creating the object does not fail although the directory does not exist; the error comes
    // with the first write.
    IniFile nowhere(dir.filePath("missing/dir/file.ini"));
    EXPECT_THROW(nowhere.WriteString("A", "B", "C"), Exception);
}

} // namespace
