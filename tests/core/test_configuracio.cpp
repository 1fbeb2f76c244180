#include "core/configuracio.h"
#include "core/globals.h"
#include "ui/exceptions.h"
#include "ui/inifile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace core;

namespace {

class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ValorsInicials();
        G().DirPrograma = dir.path() + "/";
    }
    void write(const QByteArray& text) {
        QFile f(CamiConfiguracio());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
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
    EXPECT_FLOAT_EQ(G().PercentIRPF, 15);
    EXPECT_DOUBLE_EQ(G().CanviEuro, 166.386);
    EXPECT_TRUE(G().SonsActius);
    EXPECT_TRUE(G().PrevisualitzarFactures);
    EXPECT_EQ(G().CodiVariant, 0);
    EXPECT_EQ(G().IvaCompresDefecte, 1);
    EXPECT_EQ(G().VersioArxius, "31/12/98");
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
    EXPECT_EQ(read("386EN", "COMP386").mid(4, 3), "000");
    EXPECT_EQ(read("Versio", "Arxius"), "<missing>");
}

TEST_F(Settings, ValuesAsTheyAreRead) {
    struct Case {
        QByteArray ini;
        std::function<void()> check;
    };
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
        ValorsInicials();
        G().DirPrograma = dir.path() + "/";
        write(c.ini);
        LlegeixConfiguracio();
        c.check();
    }
}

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
    G().EmpresaActual = "BBB";
    GravaConfiguracio();
    EXPECT_EQ(read("Empresa", "Inicial"), "BBB");
    G().EmpresaActual = "";
    GravaConfiguracio();
    EXPECT_EQ(read("Empresa", "Inicial"), "");
}

TEST_F(Settings, AValueThatDoesNotConvertChangesNothing) {
    write("[Idioma]\r\nIdioma=E\r\n[IRPF]\r\nActual=abc\r\n");
    EXPECT_THROW(LlegeixConfiguracio(), ui::EConvertError);
    EXPECT_EQ(G().Idioma, "E");  // the start value, not the file's
    EXPECT_FLOAT_EQ(G().PercentIRPF, 20);
}
