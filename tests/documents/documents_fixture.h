// A company directory and a general directory in a temporary folder, with the document tables made
// from the data dictionary and the shared table holder pointed at them.
#pragma once

#include "core/arxius.h"
#include "core/globals.h"
#include "core_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace fixture {

class Documents : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        empresa = tmp.path().toStdString() + "/EMP/";
        dbgen = tmp.path().toStdString() + "/DBGEN/";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(empresa)));
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dbgen)));
        core::ValorsInicials();
        core::G().Idioma = "C";
        core::G().DirEmpresa = QString::fromStdString(empresa);
        core::G().DirDbgen = QString::fromStdString(dbgen);
        core::G().DecimalsEmpresa = 2;
        for (const char* t : {"FRES.DBF", "FRESLIN.DBF", "ALBA.DBF", "ALBALIN.DBF", "PLAN.DBF", "PLANLIN.DBF",
                              "COMPRES.DBF", "FRESLPRO.DBF", "TIVA.DBF"})
            CreaTaula(empresa, t);
        for (const char* t : {"TMPFLIN.DBF", "TMPLALB.DBF", "TMPPLALI.DBF", "TMPFLPRO.DBF"})
            CreaTaula(dbgen, t);
        core::FArx() = &arx;
    }
    void TearDown() override {
        arx.TancaTaules();
        core::FArx() = nullptr;
    }

    QTemporaryDir tmp;
    std::string empresa, dbgen;
    core::TFArx arx;
};

} // namespace fixture
