/*
 * Runs the catalogue-driven orders and windows of the core against a throwaway installation on
 * disk. The fixture lays out the directories and points the shared G() settings at them; tests
 * then plant rows in the catalogue tables, run an order or open a window, and reopen the tables to
 * see what reached the disk. Boxes the program would show are caught by a ScopedMessageResponder,
 * so the tests can read their text and count them. G() outlives a single test, so tests that
 * depend on settings reset them first. The orders must be registered before the tests run, which
 * main does.
 */
#include "core/appex.h"
#include "core/cataleg.h"
#include "core/cfg.h"
#include "core/globals.h"
#include "core/registre.h"
#include "core/ordres.h"
#include "core_fixture.h"
#include "dbf/table.h"
#include "install/setup.h"
#include "ui/exceptions.h"
#include "ui/messages.h"

#include "core/camins.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace core;
using fixture::Afegeix;
using fixture::CreaTaula;

namespace {

// Gives "<missing>" for a file that cannot be opened, so that a missing file and an empty one do
// not look alike in a comparison.
QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("<missing>");
}

// A fresh installation with one company "EMP" holding a few tables, for each test.
class Installation : public ::testing::Test {
protected:
    // The start values are restored before the language and directories are assigned, because G()
    // still holds what the previous test left there.
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        // Paths below are built by plain concatenation, so root and company carry the trailing
        // slash: root + "DBGEN" gives a directory inside root.
        root = tmp.path() + "/";
        install::LayOutInstallation(root.toStdString(), "SECRET");
        ValorsInicials();
        G().Idioma = "C";
        G().DirPrograma = root;
        G().DirDbgen = root + "DBGEN";
        company = root + "EMP/";
        QDir().mkpath(company);
        for (const char* t : {"FRES.DBF", "FRESLIN.DBF", "CLIENTS.DBF"}) CreaTaula(company.toStdString(), t);
        // The code in this row equals the name of the directory made above; a mismatch would leave
        // the company's tables outside what the catalogues describe.
        Afegeix(dbgen(), "EMPRE.DBF", {{"CODIE", "EMP"}, {"EMPRE", "Empresa de prova"}});
    }
    // The dbf layer takes std::string while G() holds Qt text, hence the conversion at this one
    // place.
    std::string dbgen() const { return G().DirDbgen.str().toStdString(); }
    // Removes the whole tree when the fixture is destroyed. GoogleTest builds a new fixture for
    // each test, so files never carry over from one to the next.
    QTemporaryDir tmp;
    QString root, company;
};

}  // namespace

// Follows one log through four situations: a normal record, a silent abort, a link in the log's
// place and a path that cannot be opened. The counts of boxes build on each other, so the order of
// the steps matters.
TEST(ErrorLog, RecordsAreAppendedAndSilentAbortsSkipped) {
    QTemporaryDir dir;
    TAppException log;
    log.setErrorLog(dir.filePath("errorlog.txt"));
    log.setUserName("ADM01");
    ui::ScopedMessageResponder answers;
    // The handler keeps a reference to the local log, which is why it is cleared again at the end
    // of the test, before log is destroyed.
    ui::SetApplicationExceptionHandler([&](const std::exception& e) { log.GestionaExcepcio(e); });
    ui::HandleException(std::runtime_error("first failure"));
    const QString once = readAll(log.ErrorLog());
    // One record is user, time, message and an empty line, each ended by CR LF. Splitting it gives
    // five pieces, the last two empty, so the check for at least four protects the indexes 0 to 3
    // used below.
    const QStringList lines = once.split("\r\n");
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], "Usuari: ADM01");
    EXPECT_TRUE(QRegularExpression(R"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d$)").match(lines[1]).hasMatch()) << lines[1].toStdString();
    EXPECT_EQ(lines[2], "first failure");
    EXPECT_EQ(lines[3], "");
    ASSERT_EQ(answers.requests().size(), 1u);
    EXPECT_TRUE(answers.last().text.startsWith("first failure"));

    // EAbort must leave no trace: the file stays identical and the number of boxes stays at one.
    ui::HandleException(ui::EAbort());
    EXPECT_EQ(readAll(log.ErrorLog()), once);
    EXPECT_EQ(answers.requests().size(), 1u);

    // With no user name the "Usuari:" line is left out of the record altogether. Cutting off the
    // first once.size() characters leaves only the second record to search, since the first one
    // does contain that line.
    log.setUserName("");
    ui::HandleException(std::runtime_error("second"));
    const QString twice = readAll(log.ErrorLog());
    EXPECT_TRUE(twice.startsWith(once));
    EXPECT_FALSE(twice.mid(once.size()).contains("Usuari:"));
    EXPECT_TRUE(twice.endsWith("second\r\n\r\n"));

    // A link in the log's place is never followed: it is replaced by a new log, and the box says so.
    QTemporaryDir altre;
    const QString victima = altre.filePath("altre.txt");
    {
        QFile f(victima);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("intact");
    }
    const QString enllac = dir.filePath("enllac.txt");
    // The first argument is the target and the second the link to create, so enllac.txt points at
    // altre.txt in the other directory.
    ASSERT_TRUE(QFile::link(victima, enllac));
    log.setErrorLog(enllac);
    ui::HandleException(std::runtime_error("linked"));
    EXPECT_EQ(readAll(victima), "intact");
    // An untouched target alone would also fit a log that was simply not written. The path must
    // now be a regular file that holds the new record.
    EXPECT_FALSE(QFileInfo(enllac).isSymLink());
    EXPECT_TRUE(readAll(enllac).contains("linked"));
    EXPECT_TRUE(answers.last().text.contains(enllac)) << answers.last().text.toStdString();
    // Counted here because the next step must add exactly one box, whatever came before.
    const int abans = int(answers.requests().size());

    // A log that cannot be written still shows the message.
    log.setErrorLog(dir.filePath("no/such/dir/errorlog.txt"));
    ui::HandleException(std::runtime_error("third"));
    EXPECT_EQ(int(answers.requests().size()), abans + 1);
    ui::SetApplicationExceptionHandler({});
}

// Compares the tags on disk with the install definitions one by one, in the same order, after a
// run that started from a foreign tag.
TEST_F(Installation, ReindexRebuildsEveryTagFromTheCatalogue) {
    // An old index with the wrong tags is replaced by exactly the catalogued ones.
    {
        // The inner scope closes the table before the order runs; REIN throws LockError on a table
        // that is still open elsewhere, as the next test shows.
        dbf::Table fres;
        fres.open(company.toStdString(), "FRES.DBF", dbf::OpenMode::Exclusive);
        fres.deleteIndexFile();
        fres.addIndex({"OLDTAG", "CNOMCLI", false, false});
    }
    // Two rows give the rebuilt indexes something to hold, so that checkIndexes has keys to
    // compare with records.
    Afegeix(company.toStdString(), "FRES.DBF", {{"NNUMFRA", 5.0}});
    Afegeix(company.toStdString(), "FRES.DBF", {{"NNUMFRA", 9.0}});
    ui::ScopedMessageResponder answers;
    ExecutaOrdre("REIN");
    // The closing message is the last box of the run. Earlier ones may be warnings, so only the
    // last is compared.
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers.last().text, "S'han optimitzat les taules i\n creat els Indexs de l'aplicació.");

    // Collected over both tables and asserted after the loop. Without them the comparisons could
    // pass on a catalogue that had no descending or computed tag left to test.
    bool descending = false, expression = false;
    for (const char* file : {"FRES.DBF", "FRESLIN.DBF"}) {
        const install::TableDef& def = install::GetTable(file);
        dbf::Table t;
        t.open(company.toStdString(), file);
        const std::vector<dbf::IndexDef> tags = t.indexDefs();
        // Must stop the test on a difference, since the loop uses one index for both lists.
        ASSERT_EQ(tags.size(), def.tags.size()) << file;
        for (size_t i = 0; i < tags.size(); ++i) {
            EXPECT_TRUE(dbf::equalsNoCase(tags[i].name, def.tags[i].name));
            EXPECT_EQ(tags[i].descending, def.tags[i].descending) << tags[i].name;
            descending |= tags[i].descending;
            // A tag counts as an expression when its key has a parenthesis or a plus sign; a bare
            // field name such as CNOMCLI has neither.
            expression |= def.tags[i].expression.find_first_of("(+") != std::string::npos;
        }
        EXPECT_TRUE(t.checkIndexes()) << file;
    }
    EXPECT_TRUE(descending);
    EXPECT_TRUE(expression);
    // The users table keeps its tags beside it in ZAX.DLX.
    EXPECT_TRUE(QFile::exists(root + "DBGEN/ZAX.DLX") || QFile::exists(root + "DBGEN/zax.dlx"));
    dbf::Table users;
    users.open(dbgen(), "ZAX.DLL");
    EXPECT_FALSE(users.indexDefs().empty());
    users.first();
    EXPECT_EQ(users.asString("CACTIU"), "N");
}

// Even an ordinary, non-exclusive open by someone else stops the run. The exception comes straight
// out of ExecutaOrdre, and the table in use must keep the number of tags it had and a sound index.
TEST_F(Installation, ReindexStopsOnATableInUseAndLeavesItsTags) {
    dbf::Table held;
    held.open(company.toStdString(), "CLIENTS.DBF");
    const size_t before = held.indexDefs().size();
    ui::ScopedMessageResponder answers;
    EXPECT_THROW(ExecutaOrdre("REIN"), dbf::LockError);
    // Closed before the table is opened again, so that the check reads the file and not the state
    // of the earlier handle.
    held.close();
    dbf::Table clients;
    clients.open(company.toStdString(), "CLIENTS.DBF");
    EXPECT_EQ(clients.indexDefs().size(), before);
    EXPECT_TRUE(clients.checkIndexes());
}

namespace {
// Keeps raw bytes, unlike readAll: decoding a binary file as UTF-8 can turn different invalid
// bytes into the same replacement character and hide a change.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
} // namespace

// Catalogue rows whose name holds a path, or no name at all, are left out and reported, while the
// rest of the run goes on to its normal end.
TEST_F(Installation, ReindexTakesOnlyBareFileNamesFromTheCatalogues) {
    // A table outside every data directory, with a deleted row that a pack would drop.
    const std::string fora = root.toStdString();
    // The table lies in root, the parent of both DBGEN and EMP, so "../V.DBF" would reach it from
    // either directory.
    dbf::Table::createTable(fora, "V.DBF", {{"CNOM", dbf::FieldType::Character, 5, 0}});
    Afegeix(fora, "V.DBF", {{"CNOM", "a"}});
    {
        dbf::Table v;
        v.open(fora, "V.DBF");
        v.first();
        v.deleteRecord();
    }
    // Taken after the scope above has closed the table. A deleted row is only marked in a DBF file
    // and stays there until a pack, so a pack would change these bytes.
    const QByteArray abans = bytesOf(root + "V.DBF");
    // Four shapes of bad name: up one level with a slash, the same with a backslash, empty, and
    // down into a subdirectory.
    for (const char* nom : {"../V.DBF", "..\\V.DBF", "", "SUB/X.DBF"})
        Afegeix(dbgen(), "ZUMPlizp.DBF", {{"NOMDB", nom}, {"UNOM", "Fora"}});
    // The tag catalogue is read for names too, so it gets a bad row of its own.
    Afegeix(dbgen(), "ZOLTlizp.DBF", {{"NOMDB", "../V.DBF"}, {"NOMTAG", "CNOM"}, {"CLAU", "CNOM"}});

    ui::ScopedMessageResponder answers;
    ExecutaOrdre("REIN");
    // Two boxes at least: the warning with the skipped names comes just before the closing message
    // and is fetched at size - 2.
    ASSERT_GE(answers.requests().size(), 2u);
    EXPECT_EQ(answers.last().text, "S'han optimitzat les taules i\n creat els Indexs de l'aplicació.");
    const QString avis = answers.requests()[answers.requests().size() - 2].text;
    // The warning puts names in quotes, which is what makes the empty name visible as a pair of
    // quotes.
    for (const char* nom : {"\"../V.DBF\"", "\"..\\V.DBF\"", "\"\"", "\"SUB/X.DBF\""})
        EXPECT_TRUE(avis.contains(nom)) << nom << " in " << avis.toStdString();
    // The same bad name was planted in both catalogues, so only the file name in front of it
    // proves that the tag catalogue's row was reported as well.
    EXPECT_TRUE(avis.contains("ZOLTlizp.DBF: \"../V.DBF\"", Qt::CaseInsensitive)) << avis.toStdString();
    EXPECT_EQ(bytesOf(root + "V.DBF"), abans);
    // Both spellings are tried because file names are case-sensitive on some systems.
    for (const char* index : {"V.mdx", "V.MDX"})
        EXPECT_FALSE(QFile::exists(root + index)) << index;
    // The real tables were still done.
    dbf::Table fres;
    fres.open(company.toStdString(), "FRES.DBF");
    EXPECT_EQ(fres.indexDefs().size(), install::GetTable("FRES.DBF").tags.size());
}

// REIN must cope with an index it cannot read, because repairing one is a reason to run it.
TEST_F(Installation, ReindexRepairsADamagedIndex) {
    struct Cas {
        const char* nom;
        std::function<void(QFile&)> fet;
    };
    // Each case changes the index file directly: cut to 100 bytes, bytes 512 to 1535 overwritten,
    // or cut to nothing.
    const std::vector<Cas> casos = {
        {"cut short", [](QFile& f) { f.resize(100); }},
        {"tag block overwritten",
         [](QFile& f) {
             f.seek(512);
             f.write(QByteArray(1024, '\xff'));
         }},
        {"emptied", [](QFile& f) { f.resize(0); }},
    };
    for (const Cas& c : casos) {
        SCOPED_TRACE(c.nom);
        // Added while the index is still whole, before the damage is done. The installation is
        // shared by the cases, so each one starts from the index that the previous run rebuilt.
        Afegeix(company.toStdString(), "FRES.DBF", {{"NNUMFRA", 3.0}});
        {
            // The scope ends before the order runs, which closes the file and flushes the damage
            // to disk.
            QFile mdx(Cami(company, "FRES.mdx"));
            ASSERT_TRUE(mdx.open(QIODevice::ReadWrite));
            c.fet(mdx);
        }
        ui::ScopedMessageResponder answers;
        ExecutaOrdre("REIN");
        EXPECT_EQ(answers.last().text, "S'han optimitzat les taules i\n creat els Indexs de l'aplicació.");
        dbf::Table fres;
        fres.open(company.toStdString(), "FRES.DBF");
        EXPECT_EQ(fres.indexDefs().size(), install::GetTable("FRES.DBF").tags.size());
        EXPECT_TRUE(fres.checkIndexes());
        EXPECT_GT(fres.recordCount(), 0);
    }
}

// A failed rebuild must be all or nothing: table and index keep their exact bytes and no work
// files stay behind.
TEST_F(Installation, AKeyTheEngineRefusesLeavesTheOldIndexWhole) {
    Afegeix(company.toStdString(), "FRES.DBF", {{"NNUMFRA", 4.0}});
    const QString mdx = Cami(company, "FRES.mdx");
    const QByteArray abans = bytesOf(mdx);
    const QByteArray taula = bytesOf(Cami(company, "FRES.DBF"));
    // The key calls a function that does not exist, so the catalogue row is well formed and fails
    // only when the index is built.
    Afegeix(dbgen(), "ZOLTlizp.DBF",
            {{"NOMDB", "FRES.DBF"}, {"NOMTAG", "ZZDOLENT"}, {"CLAU", "NOEXISTEIX(CNOMCLI)"}});
    ui::ScopedMessageResponder answers;
    // Written as try and catch instead of EXPECT_THROW because the message must also name the
    // table that failed.
    try {
        ExecutaOrdre("REIN");
        ADD_FAILURE() << "the run went on";
    } catch (const dbf::Error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("FRES.DBF")) << e.what();
    }
    EXPECT_EQ(bytesOf(mdx), abans);
    EXPECT_EQ(bytesOf(Cami(company, "FRES.DBF")), taula);
    // Hidden entries are listed too, since names that begin with a dot are hidden on Unix and
    // would otherwise be missed.
    EXPECT_TRUE(QDir(company)
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .filter(".obra-")
                    .isEmpty());
    dbf::Table fres;
    fres.open(company.toStdString(), "FRES.DBF");
    // The install definition does not contain ZZDOLENT, so an equal count means that the old tags
    // are the ones in place.
    EXPECT_EQ(fres.indexDefs().size(), install::GetTable("FRES.DBF").tags.size());
    EXPECT_TRUE(fres.checkIndexes());
}

// The row points at a child that really holds key 7. Were the path followed, the check would find
// that record and return false.
TEST_F(Installation, RelationRowsThatAreNoFileNameAreSkippedAndNamed) {
    const std::string dir = company.toStdString();
    dbf::Table::createTable(dir, "PARENT.DBF", {{"NCODI", dbf::FieldType::Numeric, 5, 0}});
    Afegeix(dir, "PARENT.DBF", {{"NCODI", 7.0}});
    // A child "outside" that does hold the key: it must not be reached.
    const std::string altre = (root + "X").toStdString();
    QDir().mkpath(root + "X");
    dbf::Table::createTable(altre, "C.DBF", {{"NCODI", dbf::FieldType::Numeric, 5, 0}});
    {
        dbf::Table child;
        child.open(altre, "C.DBF", dbf::OpenMode::Exclusive);
        child.addIndex({"NCODI", "NCODI", false, false});
    }
    // Added after the tag, so that key 7 is in the index and a search there would succeed.
    Afegeix(altre, "C.DBF", {{"NCODI", 7.0}});
    // NOMDB is the child table, KALIEDBF the parent it depends on, and TIPIR the kind of relation.
    // Seen from EMP, "../X/C.DBF" is the table just made.
    Afegeix(dbgen(), "ZERKlizp.dbf",
            {{"NOMDB", "../X/C.DBF"},
             {"NOMCAMP", "NCODI"},
             {"KALIEDBF", "PARENT.DBF"},
             {"TAGCAMP", "NCODI"},
             {"TIPIR", 1.0}});
    dbf::Table parent;
    parent.open(dir, "PARENT.DBF");
    parent.first();
    ui::ScopedMessageResponder answers;
    // True means that nothing stands in the way of the parent's current record. The skipped row
    // does not refuse it, but is named in one box.
    EXPECT_TRUE(ComprovaRelacions(parent));
    ASSERT_EQ(answers.requests().size(), 1u);
    EXPECT_TRUE(answers.last().text.contains("\"../X/C.DBF\"")) << answers.last().text.toStdString();
}

// Kind 1 refuses a parent key that a child still uses; kind 2 lets the same key pass without a
// word.
TEST_F(Installation, RelationCheckRefusesOnlyKindOne) {
    const std::string dir = company.toStdString();
    dbf::Table::createTable(dir, "PARENT.DBF", {{"NCODI", dbf::FieldType::Numeric, 5, 0}});
    dbf::Table::createTable(dir, "CHILD.DBF", {{"NCODI", dbf::FieldType::Numeric, 5, 0}});
    {
        dbf::Table child;
        child.open(dir, "CHILD.DBF", dbf::OpenMode::Exclusive);
        child.addIndex({"NCODI", "NCODI", false, false});
    }
    Afegeix(dir, "PARENT.DBF", {{"NCODI", 7.0}});
    Afegeix(dir, "PARENT.DBF", {{"NCODI", 8.0}});
    Afegeix(dir, "CHILD.DBF", {{"NCODI", 7.0}});
    // The box takes the child's readable name from this row: with language C the UNOM text "Fills"
    // appears in the message, not the file name.
    Afegeix(dbgen(), "ZUMPlizp.DBF", {{"NOMDB", "CHILD.DBF"}, {"UNOM", "Fills"}, {"UNOMESP", "Hijos"}});
    Afegeix(dbgen(), "ZERKlizp.dbf",
            {{"NOMDB", "CHILD.DBF"}, {"NOMCAMP", "NCODI"}, {"KALIEDBF", "PARENT.DBF"}, {"TAGCAMP", "NCODI"},
             {"TIPIR", 1.0}});
    dbf::Table parent;
    parent.open(dir, "PARENT.DBF");
    parent.first();
    {
        ui::ScopedMessageResponder answers;
        EXPECT_FALSE(ComprovaRelacions(parent));
        ASSERT_EQ(answers.requests().size(), 1u);
        EXPECT_EQ(answers.last().text, "Hi han registres a Fills\namb aquesta clau.");
    }
    parent.next();  // 8 is used nowhere
    EXPECT_TRUE(ComprovaRelacions(parent));
    {
        // Turns the relation row added above, the last of its table, into kind 2 and closes the
        // table before the check is repeated.
        dbf::Table zerk;
        zerk.open(dbgen(), "ZERKlizp.dbf");
        zerk.last();
        zerk.edit();
        zerk.setValue("TIPIR", 2.0);
        zerk.post();
    }
    // Back to key 7, which the child still holds, so only the changed kind can explain the
    // different answer.
    parent.first();
    ui::ScopedMessageResponder answers;
    EXPECT_TRUE(ComprovaRelacions(parent));
    EXPECT_TRUE(answers.empty());
}

// The window takes its boxes as a whole: one bad number leaves the settings as they were and the
// window open.
TEST(Preferences, ValuesTakenBackOnlyWhenAllConvert) {
    ValorsInicials();
    G().Idioma = "C";
    TFrmCFG cfg;
    cfg.FormShow();
    EXPECT_EQ(cfg.EdEuro->Text(), "166,386");
    EXPECT_EQ(cfg.EdIRPF->Text(), "20");
    cfg.RGIdioma->setItemIndex(1);
    cfg.EdIRPF->setText("12,5");
    cfg.ChkSons->setChecked(true);
    // The other three changes are valid, so any of them found in G() afterwards would show that
    // values were stored before all had been converted.
    cfg.EdEuro->setText("abc");
    ui::ScopedMessageResponder answers;
    // Protect hands the exception to the application's handling and returns false, as the program
    // does around an event.
    EXPECT_FALSE(ui::Protect([&] { cfg.BtnAceptarClick(); }));
    EXPECT_EQ(G().Idioma, "C");
    EXPECT_FLOAT_EQ(G().PercentIRPF, 20);
    EXPECT_FALSE(G().SonsActius);
    EXPECT_EQ(cfg.ModalResult(), ui::mrNone);

    // Shown with a comma, but a point is accepted as well. The earlier entries are still in their
    // boxes and are taken now, such as "12,5" as 12.5.
    cfg.EdEuro->setText("166.386");
    cfg.BtnAceptarClick();
    EXPECT_EQ(G().Idioma, "E");
    EXPECT_FLOAT_EQ(G().PercentIRPF, 12.5f);
    EXPECT_TRUE(G().SonsActius);
}

TEST(Preferences, ANumberOutsideItsRangeIsRefusedBeforeAnythingIsTaken) {
    struct Cas {
        const char *irpf, *iva, *euro;
        const char* camp; // the box the message names
    };
    // One value per row is wrong, so the message can only be about that box. 1e39 is above the
    // single-precision maximum of about 3.4e38, 1e999 is beyond double, and 40000 in a signed
    // 16-bit number would become 40000 - 65536 = -25536.
    const std::vector<Cas> casos = {
        {"1e39", "1", "1", "IRPF en vigor"}, // no single-precision value: "inf" at exit
        {"-0,5", "1", "1", "IRPF en vigor"},
        {"100,5", "1", "1", "IRPF en vigor"},
        {"15", "40000", "1", "Tipus d'IVA / RE Soportat per defecte"}, // would wrap in 16 bits
        {"15", "100", "1", "Tipus d'IVA / RE Soportat per defecte"},
        {"15", "-1", "1", "Tipus d'IVA / RE Soportat per defecte"},
        {"15", "1", "0", "Euro"},
        {"15", "1", "-166", "Euro"},
        {"15", "1", "1e999", "Euro"},
    };
    for (const Cas& c : casos) {
        SCOPED_TRACE(std::string(c.irpf) + " " + c.iva + " " + c.euro);
        // Reset for each case, because the checks below compare with the start values 20, 1 and
        // 166.386.
        ValorsInicials();
        G().Idioma = "C";
        TFrmCFG cfg;
        cfg.FormShow();
        // A valid change that must not be taken either; it reveals a partial update.
        cfg.ChkSons->setChecked(true);
        cfg.EdIRPF->setText(c.irpf);
        cfg.EdTIVA->setText(c.iva);
        cfg.EdEuro->setText(c.euro);
        ui::ScopedMessageResponder answers;
        EXPECT_FALSE(ui::Protect([&] { cfg.BtnAceptarClick(); }));
        ASSERT_EQ(answers.requests().size(), 1u);
        EXPECT_TRUE(answers.last().text.contains(c.camp)) << answers.last().text.toStdString();
        EXPECT_FLOAT_EQ(G().PercentIRPF, 20);
        EXPECT_EQ(G().IvaCompresDefecte, 1);
        EXPECT_DOUBLE_EQ(G().CanviEuro, 166.386);
        EXPECT_FALSE(G().SonsActius);
        EXPECT_EQ(cfg.ModalResult(), ui::mrNone);
    }
    // The other side of the limits: 100 and 99 are the highest values taken, and any euro rate
    // above zero such as 0,5 will do.
    ValorsInicials();
    TFrmCFG cfg;
    cfg.FormShow();
    cfg.EdIRPF->setText("100");
    cfg.EdTIVA->setText("99");
    cfg.EdEuro->setText("0,5");
    cfg.BtnAceptarClick();
    EXPECT_FLOAT_EQ(G().PercentIRPF, 100);
    EXPECT_EQ(G().IvaCompresDefecte, 99);
    EXPECT_DOUBLE_EQ(G().CanviEuro, 0.5);
}

TEST(Preferences, OnlyLevelZeroChangesThePasswordSetting) {
    ValorsInicials();
    G().NivellUsuari = 3;
    TFrmCFG cfg;
    cfg.FormShow();
    EXPECT_FALSE(cfg.ChkPass->isEnabled());
    // Qt lets code change a disabled box, so this gets past the disabled state and shows that the
    // button handler checks the level itself.
    cfg.ChkPass->setChecked(false);
    cfg.BtnAceptarClick();
    EXPECT_TRUE(G().DemanaContrasenya);
}

TEST_F(Installation, NumberingWindowHidesTheLastNumberAndDropsUnsavedChanges) {
    CreaTaula(company.toStdString(), "NUMERA.DBF");
    Afegeix(company.toStdString(), "NUMERA.DBF",
            {{"CTAULA", "FRES.DBF"}, {"CAUTO", "S"}, {"NULTIM", 10.0}, {"CARXIU", "Factures"}});
    // Both are set before FormShow, which opens the company's table and builds the caption from
    // the code.
    G().DirEmpresa = company;
    G().EmpresaActual = "EMP";
    TFrmNumera w;
    w.FormShow();
    EXPECT_EQ(w.Caption(), "EMP: Numeracions automàtiques");
    EXPECT_TRUE(w.DBChkAuto->isChecked());
    // isHidden reports whether the box itself was hidden. isVisible would also be false when only
    // its window is not on screen.
    EXPECT_FALSE(w.EditNULTIM->isHidden());
    w.Table1->Edit();
    w.Table1->FieldByName("CAUTO").setAsString("N");
    EXPECT_TRUE(w.EditNULTIM->isHidden());
    // Leaving the group without saving drops the pending edit, so the N typed above goes back to
    // S.
    w.GrBNumExit();
    EXPECT_EQ(w.Table1->FieldByName("CAUTO").AsString(), "S");
    w.Table1->Edit();
    w.Table1->FieldByName("NULTIM").setAsFloat(20);
    w.bbnGravarClick();
    // Read through a second, independent table, which shows that the new number was written and
    // not only held by the window.
    dbf::Table t;
    t.open(company.toStdString(), "NUMERA.DBF");
    t.first();
    EXPECT_EQ(t.asFloat("NULTIM"), 20);
}

// The application object must exist before any test creates a widget, and the orders must be
// registered before ExecutaOrdre is given the name REIN.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    RegistraOrdresCore();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
