/*
 * Checks how the program's settings travel between the INI file and the shared G() values. Each
 * test starts from ValorsInicials in an empty temporary directory, writes an INI text if it needs
 * one, calls LlegeixConfiguracio and looks at G(), or calls GravaConfiguracio and reads the file
 * back. Two sets of starting values meet here: those of ValorsInicials, and the defaults that
 * reading supplies for absent keys.
 */
#include "core/configuracio.h"
#include "core/globals.h"
#include "ui/exceptions.h"
#include "ui/inifile.h"

#include "ui/messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace core;

namespace {

// CamiConfiguracio is derived from G().DirPrograma, so the directory has to be set after
// ValorsInicials and before write, read or either of the two calls under test.
class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ValorsInicials();
        G().DirPrograma = dir.path() + "/";
    }
    // Opening with WriteOnly truncates, so the file holds exactly this text and nothing of an
    // earlier case.
    void write(const QByteArray& text) {
        QFile f(CamiConfiguracio());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Opens the file anew on each call and so sees what is on disk. "<missing>" tells an absent
    // key from one stored with an empty value.
    QString read(const char* section, const char* key) const {
        return ui::IniFile(CamiConfiguracio()).ReadString(section, key, "<missing>");
    }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(Settings, DefaultsWithoutAFileAndEveryKeyWritten) {
    LlegeixConfiguracio();
    EXPECT_EQ(G().Idioma, "C");
    EXPECT_TRUE(G().DemanaContrasenya);
    // Reading has its own default of 15 for an absent key, different from the 20 that
    // ValorsInicials leaves.
    EXPECT_FLOAT_EQ(G().PercentIRPF, 15);
    EXPECT_DOUBLE_EQ(G().CanviEuro, 166.386);
    EXPECT_TRUE(G().SonsActius);
    EXPECT_TRUE(G().PrevisualitzarFactures);
    EXPECT_EQ(G().CodiVariant, 0);
    EXPECT_EQ(G().IvaCompresDefecte, 1);
    EXPECT_EQ(G().VersioArxius, "31/12/98");
    // Reading alone must not create the file; only writing does.
    EXPECT_FALSE(QFile::exists(CamiConfiguracio()));

    GravaConfiguracio();
    EXPECT_EQ(read("Empresa", "Inicial"), "");
    EXPECT_EQ(read("Empresa", "InicialUltima"), "No");
    EXPECT_EQ(read("Seguretat", "Password"), "Si");
    EXPECT_EQ(read("Factures", "Previsualitzar"), "Si");
    EXPECT_EQ(read("IRPF", "Actual"), "15");
    EXPECT_EQ(read("IVASOPDEF", "Actual"), "1");
    EXPECT_EQ(read("EURO", "Valor"), "166,386");
    EXPECT_EQ(read("Idioma", "Idioma"), "C");
    EXPECT_EQ(read("General", "Sons"), "Si");
    EXPECT_EQ(read("Versio", "Exe"), "2.05");
    // The variant takes three characters from position 4, padded with zeros, so variant 0 is
    // written as "000".
    EXPECT_EQ(read("386EN", "COMP386").mid(4, 3), "000");
    // The version of the data files is read but not written back by this call.
    EXPECT_EQ(read("Versio", "Arxius"), "<missing>");
}

TEST_F(Settings, ValuesAsTheyAreRead) {
    struct Case {
        QByteArray ini;
        std::function<void()> check;
    };
    // Values are trimmed to what is used: "es" gives E, "abcd" gives ABC, and the date keeps its
    // first ten characters. In ABCD105XYZXYZ, positions 4 to 6 hold 105; ABC is too short and
    // gives 0. Section and key names match in any case, and 7,5 and 7.5 both read as 7.5.
    const std::vector<Case> cases = {
        {"[Idioma]\r\nIdioma=es\r\n", [] { EXPECT_EQ(G().Idioma, "E"); }},
        {"[idioma]\r\nIDIOMA=c\r\n", [] { EXPECT_EQ(G().Idioma, "C"); }},
        {"[IRPF]\r\nActual=7,5\r\n", [] { EXPECT_FLOAT_EQ(G().PercentIRPF, 7.5f); }},
        {"[IRPF]\r\nActual=7.5\r\n", [] { EXPECT_FLOAT_EQ(G().PercentIRPF, 7.5f); }},
        {"[386EN]\r\nCOMP386=ABCD105XYZXYZ\r\n", [] {
             EXPECT_EQ(G().CodiVariant, 105);
             EXPECT_TRUE(G().MostraComptes);
         }},
        {"[386EN]\r\nCOMP386=ABCD102\r\n", [] {
             EXPECT_EQ(G().CodiVariant, 102);
             EXPECT_FALSE(G().MostraComptes);
         }},
        {"[386EN]\r\nCOMP386=ABC\r\n", [] { EXPECT_EQ(G().CodiVariant, 0); }},
        {"[Seguretat]\r\nPassword=no\r\n[General]\r\nSons=si\r\n", [] {
             EXPECT_FALSE(G().DemanaContrasenya);
             EXPECT_TRUE(G().SonsActius);
         }},
        {"[Empresa]\r\nInicial=abcd\r\nInicialUltima=Si\r\n", [] {
             EXPECT_EQ(G().EmpresaInicial, "ABC");
             EXPECT_TRUE(G().UltimaComInicial);
         }},
        {"[Versio]\r\nArxius=01/02/2003xxxx\r\n", [] { EXPECT_EQ(G().VersioArxius, "01/02/2003"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini.toStdString());
        // ValorsInicials comes before the directory again in each pass, as the settings of the
        // previous case would otherwise leak into keys this one leaves out.
        ValorsInicials();
        G().DirPrograma = dir.path() + "/";
        write(c.ini);
        LlegeixConfiguracio();
        c.check();
    }
}

// Writing updates keys in place: sections the program does not know and comment lines survive, and
// a real goes out with a comma.
TEST_F(Settings, RealsWrittenBackWithTheComma) {
    write("[IRPF]\r\nActual=7,5\r\n; a comment\r\n[Other]\r\nKey=kept\r\n");
    LlegeixConfiguracio();
    GravaConfiguracio();
    EXPECT_EQ(read("IRPF", "Actual"), "7,5");
    EXPECT_EQ(read("Other", "Key"), "kept");
    QFile f(CamiConfiguracio());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("; a comment"));
}

TEST_F(Settings, LastCompanyBecomesTheInitialOne) {
    write("[Empresa]\r\nInicial=AAA\r\nInicialUltima=Si\r\n");
    LlegeixConfiguracio();
    // With InicialUltima on, the company open at exit is written as the initial one, in place of
    // the AAA that was read.
    G().EmpresaActual = "BBB";
    GravaConfiguracio();
    EXPECT_EQ(read("Empresa", "Inicial"), "BBB");
    // No company open at exit gives an empty initial company; the earlier BBB is not kept.
    G().EmpresaActual = "";
    GravaConfiguracio();
    EXPECT_EQ(read("Empresa", "Inicial"), "");
}

TEST_F(Settings, AValueThatDoesNotConvertChangesNothing) {
    write("[Idioma]\r\nIdioma=E\r\n[IRPF]\r\nActual=abc\r\n");
    EXPECT_THROW(LlegeixConfiguracio(), ui::EConvertError);
    EXPECT_EQ(G().Idioma, "E");  // the start value, not the file's
    // Still the value of ValorsInicials. A 15 here would mean that the default for an absent key
    // had been stored before the failure.
    EXPECT_FLOAT_EQ(G().PercentIRPF, 20);
}

// The same limits as in the preferences window, but here the user sees no box to correct, so the
// message has to give file, section and key.
TEST_F(Settings, ANumberOutsideItsRangeStopsTheStartNamingFileSectionAndKey) {
    struct Cas {
        QByteArray text;
        const char *seccio, *clau;
    };
    const std::vector<Cas> casos = {
        {"[IRPF]\r\nActual=abc\r\n", "IRPF", "Actual"},
        {"[IRPF]\r\nActual=1e39\r\n", "IRPF", "Actual"}, // no single-precision value: "inf" at exit
        {"[IRPF]\r\nActual=-3\r\n", "IRPF", "Actual"},
        {"[IVASOPDEF]\r\nActual=40000\r\n", "IVASOPDEF", "Actual"}, // would wrap in 16 bits
        {"[IVASOPDEF]\r\nActual=100\r\n", "IVASOPDEF", "Actual"},
        {"[EURO]\r\nValor=0\r\n", "EURO", "Valor"},
        {"[EURO]\r\nValor=1e999\r\n", "EURO", "Valor"},
    };
    for (const Cas& c : casos) {
        SCOPED_TRACE(c.text.toStdString());
        ValorsInicials();
        G().DirPrograma = dir.path() + "/";
        write(c.text);
        // Caught by hand because the text of the exception is checked, not only its type.
        try {
            LlegeixConfiguracio();
            ADD_FAILURE() << "read without complaint";
        } catch (const ui::EConvertError& e) {
            const QString text = QString::fromUtf8(e.what());
            EXPECT_TRUE(text.contains(CamiConfiguracio())) << e.what();
            EXPECT_TRUE(text.contains(QString("[") + c.seccio + "]")) << e.what();
            EXPECT_TRUE(text.contains(c.clau)) << e.what();
        }
        // The settings keep their start values whichever key was refused.
        EXPECT_FLOAT_EQ(G().PercentIRPF, 20);
        EXPECT_EQ(G().IvaCompresDefecte, 1);
    }
    // The edges of each range are taken.
    write("[IRPF]\r\nActual=100\r\n[IVASOPDEF]\r\nActual=99\r\n[EURO]\r\nValor=0,001\r\n");
    LlegeixConfiguracio();
    EXPECT_FLOAT_EQ(G().PercentIRPF, 100);
    EXPECT_EQ(G().IvaCompresDefecte, 99);
    EXPECT_DOUBLE_EQ(G().CanviEuro, 0.001);
}

TEST_F(Settings, TheSettingsAreNeverWrittenThroughALink) {
    QTemporaryDir altre;
    const QString victima = altre.filePath("altre.ini");
    {
        QFile f(victima);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Altre]\r\nClau=intacta\r\n");
    }
    // The settings path itself becomes the link, so a plain write would end up in altre.ini.
    ASSERT_TRUE(QFile::link(victima, CamiConfiguracio()));
    ui::ScopedMessageResponder respostes;
    GravaConfiguracio();
    EXPECT_EQ(ui::IniFile(victima).ReadString("Altre", "Clau"), "intacta");
    // Together with the intact key this shows that the target was neither replaced nor added to.
    EXPECT_FALSE(ui::IniFile(victima).SectionExists("IRPF"));
    // The link gives way to a regular file with the full settings, and one box names the path.
    EXPECT_FALSE(QFileInfo(CamiConfiguracio()).isSymLink());
    EXPECT_EQ(read("Versio", "Exe"), "2.05");
    ASSERT_EQ(respostes.requests().size(), 1u);
    EXPECT_TRUE(respostes.last().text.contains(CamiConfiguracio()));
}

TEST_F(Settings, ALongProgramDirectoryIsNeverCut) {
    // Builds a path of exactly 253 characters from directories of at most 60, which keeps each
    // name within common file system limits. At length 240 the next piece is min(60, 253 - 240 -
    // 1) = 12, and with its slash the path ends at 253.
    QString llarg = dir.path();
    while (llarg.size() < 253)
        llarg += "/" + QString(std::min<qsizetype>(60, 253 - llarg.size() - 1), 'd');
    llarg = llarg.left(253);
    ASSERT_TRUE(QDir().mkpath(llarg));
    G().DirPrograma = llarg + "/";
    // 253 characters and the slash: the stored directory must have kept the last one, or the file
    // names appended to it would land elsewhere.
    EXPECT_EQ(G().DirPrograma.str().size(), 254);
    write("[IRPF]\r\nActual=7,5\r\n");
    LlegeixConfiguracio();
    EXPECT_FLOAT_EQ(G().PercentIRPF, 7.5f);
    GravaConfiguracio();
    EXPECT_TRUE(QFile::exists(llarg + "/KORVELD.ini"));
    G().DirDbgen = G().DirPrograma.str() + "DBGEN";
    EXPECT_TRUE(G().DirDbgen.str().endsWith("/DBGEN"));
}
