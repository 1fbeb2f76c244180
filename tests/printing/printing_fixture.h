// Printing tests run on a laid-out installation with one company "A01" (2 decimals), invoices and
// delivery notes written straight into its tables. Previews are caught (no window) and their pages
// read back from a PDF with pdftotext and pdfinfo.
#pragma once

#include "fixture.h"

#include "core/arxius.h"
#include "core/empreses.h"
#include "core/globals.h"
#include "dbf/table.h"
#include "install/setup.h"
#include "report/printer.h"
#include "ui/format.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace prtest {

// The installation and the row helpers are the master files' tests' own.
using mftest::append;
using mftest::Row;

inline QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A prepared document as a PDF file, and what poppler reads of it.
struct Pdf {
    QString path;
    int pages() const {
        const auto m = QRegularExpression(R"(Pages:\s+(\d+))").match(run("pdfinfo", {path}));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    // The text of every page, or of page n (1-based).
    QString text(int page = 0) const {
        QStringList args{"-layout"};
        if (page > 0) args << "-f" << QString::number(page) << "-l" << QString::number(page);
        return run("pdftotext", args << path << "-");
    }
};

// A01 of the master files' installation, with the company's names and one copy of each document.
class Company : public mftest::Companies {
protected:
    void SetUp() override {
        mftest::Companies::SetUp();
        if (HasFatalFailure()) return;
        dbf::Table empre;
        empre.open(core::G().DirDbgen.str().toStdString(), "EMPRE.DBF");
        for (empre.first(); !empre.eof() && empre.asString("CODIE") != "A01"; empre.next()) {
        }
        ASSERT_FALSE(empre.eof());
        empre.edit();
        for (const auto& [field, value] : Row{{"CNOMFIS", "RECAMBIS OSONA SL"},
                                              {"CNIF", "B60000001"},
                                              {"POBLA", "Manlleu"},
                                              {"NUMCOPF", 1},
                                              {"NUMCOPA", 1}})
            empre.setValue(field, value);
        empre.post();
        empre.close();
        open("A01");
        empresa = core::G().DirEmpresa;
        report::ReportPrinter::instance().onPreview = [this](report::ReportPrinter& p) {
            previews.push_back(p.document());
        };
    }
    void TearDown() override {
        report::ReportPrinter::instance().onPreview = nullptr;
        report::ReportPrinter::instance().setDocument(nullptr);
        mftest::Companies::TearDown();
        ui::Formats().CurrencyDecimals = 2;
    }

    void decimals(int n) {
        core::G().DecimalsEmpresa = std::uint8_t(n);
        ui::Formats().CurrencyDecimals = n;
    }

    // A client known by its fiscal name.
    void addFiscalClient(double code, const char* fiscal, Row more = {}) {
        more["CNOMFI"] = fiscal;
        addClient(code, fiscal, "Entitat", "", more);
    }

    // A header of FRES.DBF (or ALBA.DBF with its number in NNUMA) with `lines` lines of k units of
    // "Article n.k" at 10.5; `more` sets or replaces header fields.
    void addDocument(bool albara, double number, double client, int lines, Row more = {}) {
        Row h{{albara ? "NNUMA" : "NNUMFRA", number},
              {"DATFRA", dbf::Date{2024, 3, 15}},
              {"NCODICL", client},
              {"CONCEPTE1", "Reparacions del mes de març"},
              {"NOTAPEU", "Gràcies per la confiança"}};
        for (auto& [k, v] : more)
            h[k] = v;
        append(empresa, albara ? "ALBA.DBF" : "FRES.DBF", h);
        for (int k = 1; k <= lines; ++k)
            append(empresa, albara ? "ALBALIN.DBF" : "FRESLIN.DBF",
                   {{albara ? "NNUMA" : "NNUMFRA", number},
                    {"NNUMLIN", 10 * k},
                    {"QUANT", double(k)},
                    {"CDESCRI", "Article " + std::to_string(int(number)) + "." + std::to_string(k)},
                    {"NPREU", 10.5},
                    {"NIMPORT", 10.5 * k},
                    {"NTIPIVA", 1}});
    }

    Pdf pdf(const std::shared_ptr<const report::Document>& doc) {
        Pdf p{tmp.path() + "/out" + QString::number(++pdfs) + ".pdf"};
        report::ReportPrinter printer;
        printer.setDocument(doc);
        EXPECT_EQ(printer.exportPdf(p.path), report::PrintResult::Printed);
        return p;
    }

    QString empresa; // the company's directory
    std::vector<std::shared_ptr<const report::Document>> previews;
    int pdfs = 0;
};

} // namespace prtest
