// The installation generator, run in-process into fresh temporary directories.
#include "dbf/table.h"
#include "install/dictionary.h"
#include "install/layouts.h"
#include "install/setup.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <spawn.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace fs = std::filesystem;
using namespace install;

// The environment of this process, handed to the programs that run() starts so that they see the
// same PATH.
extern char** environ;

namespace {

// Mixed case on purpose: the tests can then tell a hash of the upper-cased password from a hash of
// what was typed.
const std::string kPassword = "Secret1";

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads four bytes with the lowest first: 24 08 00 00 in hexadecimal gives 0x0824, or 2084. Each
// char goes through uint8_t first, because a negative char would otherwise spread its sign over
// the higher bytes. The caller makes sure that at + 3 lies inside the string.
std::uint32_t le32(const std::string& s, std::size_t at) {
    return std::uint32_t(std::uint8_t(s[at])) | std::uint32_t(std::uint8_t(s[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(s[at + 2])) << 16 | std::uint32_t(std::uint8_t(s[at + 3])) << 24;
}

// Whether a directory has an entry of that name, compared without regard to case (as the program
// looks names up).
bool existsNoCase(const fs::path& dir, const std::string& name) {
    for (const auto& e : fs::directory_iterator(dir))
        if (dbf::equalsNoCase(e.path().filename().string(), name)) return true;
    return false;
}

// Every file under a directory with its contents, to tell whether anything changed.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    // Directories are entered too, with a fixed text, so an added or lost empty directory also
    // shows. Times and permissions are not compared.
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        files[fs::relative(e.path(), dir).string()] = e.is_regular_file() ? readFile(e.path()) : "<dir>";
    return files;
}

// Runs a program with an argument list (no shell) and returns its standard output; empty when it
// cannot run.
std::string run(const std::vector<std::string>& argv, int* status) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child writes its standard output into the pipe and closes the reading end, which only
    // the parent uses.
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipefd[0]);
    // The pointers lead into the caller's strings, which outlive the call; the list must end with
    // a null pointer.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // Searches the PATH for the program and returns an error number on failure, so rc is 0 only
    // when there is a child to wait for.
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the writing end has to go before the reading starts: while it is open,
    // read() never reports the end of the output.
    close(pipefd[1]);
    std::string out;
    char buf[4096];
    // The output is read to its end before waitpid, since a child that fills the pipe stops until
    // someone empties it, and waiting first would hang both.
    for (ssize_t n; (n = read(pipefd[0], buf, sizeof buf)) > 0;)
        out.append(buf, std::size_t(n));
    close(pipefd[0]);
    *status = -1;
    // When the program could not be started, the status stays -1, which the caller can tell from
    // an exit status.
    if (rc == 0) waitpid(pid, status, 0);
    return out;
}

// Gives each test an empty directory of its own. The tests lay out into subdirectories of it, so
// they can also check a target that does not exist yet.
class Setup : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the six X characters, so it needs a string that can
        // be changed.
        std::string templ = (fs::temp_directory_path() / "korveld-setup-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        base_ = templ;
    }
    void TearDown() override {
        std::error_code ec;
        // The error code form does not throw, so a failed removal does not turn into a failed
        // test.
        fs::remove_all(base_, ec);
    }
    fs::path base_;
};

// One installation shared by the tests that only read it (hashing a password is deliberately slow).
class Installed : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The tests of this fixture must leave the
    // installation unchanged, as the others see the same files.
    static void SetUpTestSuite() {
        std::string templ = (fs::temp_directory_path() / "korveld-installed-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        // The installation goes one level below the temporary directory, so the layout creates its
        // own target and removing the parent path clears both.
        root_ = fs::path(templ) / "prog";
        LayOutInstallation(root_.string(), kPassword);
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(root_.parent_path(), ec);
    }
    // Serves general tables and those in dbstru; work tables are in neither directory, so callers
    // skip them first.
    static std::string dirOf(const TableDef& t) {
        return (root_ / (t.location == Location::General ? "DBGEN" : "dbstru")).string();
    }
    static inline fs::path root_;
};

// Reads a whole table into memory, one map from field name to value per record, in the order in
// which the table delivers them with no index named.
std::vector<std::map<std::string, dbf::Value>> rows(const std::string& dir, const std::string& file) {
    dbf::Table t;
    t.open(dir, file);
    std::vector<std::map<std::string, dbf::Value>> r;
    for (t.first(); !t.eof(); t.next()) {
        std::map<std::string, dbf::Value> row;
        for (int i = 0; i < int(t.fields().size()); ++i)
            row[t.fields()[std::size_t(i)].name] = t.value(i);
        r.push_back(std::move(row));
    }
    return r;
}

} // namespace

TEST_F(Installed, EveryTableHasItsFieldsTagsAndRows) {
    // A table that is not listed here, and is neither a layout template nor a catalogue, must be
    // empty.
    const std::map<std::string, long> rowCounts = {{"ZAX.DLL", 1}, {"NUMGEN.DBF", 12}};
    for (const auto& t : Tables()) {
        // Work tables are not part of a fresh installation.
        if (t.location == Location::Work) continue;
        SCOPED_TRACE(t.file);
        const std::string dir = dirOf(t);
        ASSERT_TRUE(fs::exists(fs::path(dir) / t.file)) << "file names keep the program's case";
        dbf::Table table;
        table.open(dir, t.file);
        const auto& fields = table.fields();
        // An assertion, not an expectation, because the loop below indexes both lists with the
        // same counter.
        ASSERT_EQ(fields.size(), t.fields.size());
        for (std::size_t i = 0; i < fields.size(); ++i) {
            EXPECT_EQ(fields[i].name, t.fields[i].def.name);
            EXPECT_EQ(fields[i].type, t.fields[i].def.type);
            EXPECT_EQ(fields[i].width, t.fields[i].def.width);
            EXPECT_EQ(fields[i].decimals, t.fields[i].def.decimals);
        }
        const auto tags = table.indexDefs();
        ASSERT_EQ(tags.size(), t.tags.size());
        // Tags are compared by position, so their order in the index file must match the
        // definition; only the case of the names is free.
        for (std::size_t i = 0; i < tags.size(); ++i) {
            EXPECT_TRUE(dbf::equalsNoCase(tags[i].name, t.tags[i].name));
            EXPECT_EQ(tags[i].descending, t.tags[i].descending) << tags[i].name;
            table.setIndexName(tags[i].name); // every tag can be switched to
        }
        // A new index takes the case of the table's extension ("FRES.DBF" -> "FRES.MDX").
        EXPECT_EQ(fs::exists(fs::path(dir) / t.indexFileName()), !t.tags.empty()) << t.indexFileName();
        std::string report;
        EXPECT_TRUE(table.checkIndexes(&report)) << report;
        long expected = 0;
        if (rowCounts.count(t.file)) expected = rowCounts.at(t.file);
        // The template's kind is its file name up to the first dot, which is what
        // LayoutTemplateRows takes.
        if (t.kind == Kind::LayoutTemplate)
            expected = long(LayoutTemplateRows(t.file.substr(0, t.file.find('.'))).size());
        // The catalogues are full of rows that depend on all the other tables; their contents have
        // a test of their own.
        if (t.file == kCatalegTaules || t.file == kCatalegIndexs || t.file == kCatalegRelacions) continue;
        EXPECT_EQ(table.recordCount(), expected)
            << "a fresh installation has no companies, concepts or lines";
    }
    EXPECT_TRUE(fs::exists(root_ / "DBGEN" / "ZAX.DLX"))
        << "a table of another extension keeps its own index name";
}

TEST_F(Installed, AdministratorPasswordIsStoredOnlyAsItsHash) {
    const auto users = rows((root_ / "DBGEN").string(), "ZAX.DLL");
    ASSERT_EQ(users.size(), 1u);
    const auto& adm = users[0];
    EXPECT_EQ(adm.at("CUSER").toString(), "ADM01");
    EXPECT_EQ(adm.at("NNIVELL").toInt(), 0);
    EXPECT_EQ(adm.at("NIDINTERN").toInt(), 1) << "the internal number of the start-up defaults";
    EXPECT_EQ(adm.at("CACTIU").toString(), "N");
    EXPECT_FALSE(adm.at("DCANVI").toDate().isNull());
    const std::string hash = adm.at("CPASS").toString();
    EXPECT_GT(hash.size(), 10u) << "longer than 10 characters, so the login reads it as a hash";
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
    // sodium_init returns 1 when the library is already initialised, as it may be after the
    // layout, so only a negative result is a failure.
    ASSERT_EQ(sodium_init() < 0, false);
    // The login upper-cases what is typed, so the hash is of the upper-cased password.
    EXPECT_EQ(crypto_pwhash_str_verify(hash.c_str(), "SECRET1", 7), 0);
    // The password as typed, in mixed case, must not match; otherwise the layout would have
    // skipped the upper-casing and the login would fail.
    EXPECT_NE(crypto_pwhash_str_verify(hash.c_str(), kPassword.c_str(), kPassword.size()), 0);
    EXPECT_NE(crypto_pwhash_str_verify(hash.c_str(), "SECRET2", 7), 0);
    // The password is in no file of the installation, in either case.
    for (const auto& e : fs::recursive_directory_iterator(root_)) {
        if (!e.is_regular_file()) continue;
        const std::string bytes = readFile(e.path());
        EXPECT_EQ(bytes.find("SECRET1"), std::string::npos) << e.path();
        EXPECT_EQ(bytes.find(kPassword), std::string::npos) << e.path();
    }
}

TEST_F(Installed, CataloguesDescribeEveryTableTagAndField) {
    const std::string dbgen = (root_ / "DBGEN").string();
    std::set<std::string> listed;
    for (const auto& r : rows(dbgen, std::string(kCatalegTaules)))
        listed.insert(r.at("NOMDB").toString());
    std::set<std::string> expected;
    for (const auto& t : Tables())
        if (t.catalogued()) expected.insert(t.catalogueName());
    EXPECT_EQ(listed, expected);

    // The reindexing reads a table's tags as a range of the index catalogue's NOMDB tag, in tag order:
    // the order must be the table's, the first invoice tag descending.
    dbf::Table indexs;
    // Opened on the NOMDB tag, since the range below applies to the key of the active index.
    indexs.open(dbgen, std::string(kCatalegIndexs), dbf::OpenMode::Shared, "NOMDB");
    for (const auto& t : Tables()) {
        if (!t.catalogued()) continue;
        SCOPED_TRACE(t.file);
        // The same name as lower and upper bound leaves only this table's rows.
        indexs.setRange({t.catalogueName()}, {t.catalogueName()});
        std::vector<std::string> names;
        for (indexs.first(); !indexs.eof(); indexs.next()) {
            const std::string name = indexs.asString("NOMTAG");
            names.push_back(name);
            const dbf::IndexDef* def = t.tag(name);
            // Checked before the pointer is used: a catalogue row for a tag that the table does
            // not define ends the test here.
            ASSERT_NE(def, nullptr);
            EXPECT_EQ(indexs.asString("CLAU"), def->expression);
            EXPECT_EQ(indexs.asString("CDESCEND"), def->descending ? "S" : "N");
        }
        std::vector<std::string> want;
        for (const auto& d : t.tags)
            want.push_back(d.name);
        // Comparing lists and not sets proves the order as well as the names, and finds a tag that
        // is listed twice or left out.
        EXPECT_EQ(names, want);
    }

    // One row per field, numbered in file order, with the relation columns.
    std::map<std::string, std::vector<std::map<std::string, dbf::Value>>> byTable;
    for (auto& r : rows(dbgen, std::string(kCatalegRelacions)))
        byTable[r.at("NOMDB").toString()].push_back(r);
    for (const auto& t : Tables()) {
        if (!t.catalogued()) continue;
        SCOPED_TRACE(t.file);
        // A table with no rows gets an empty list here, so it fails at the size check below and
        // does not throw.
        const auto& fieldRows = byTable[t.catalogueName()];
        ASSERT_EQ(fieldRows.size(), t.fields.size());
        for (std::size_t i = 0; i < fieldRows.size(); ++i) {
            const auto& r = fieldRows[i];
            const FieldSpec& f = t.fields[i];
            // Positions in the catalogue start at 1: the first field, at i = 0, has POSICIO 1.
            EXPECT_EQ(r.at("POSICIO").toInt(), long(i + 1));
            EXPECT_EQ(r.at("NOMCAMP").toString(), f.def.name);
            EXPECT_EQ(r.at("UNOMCAMP").toString(), f.descCa);
            EXPECT_EQ(r.at("UNOMCESP").toString(), f.descEs);
            EXPECT_EQ(r.at("TIPUS").toString(), std::string(1, f.letter));
            EXPECT_EQ(r.at("LONGIT").toInt(), f.def.width);
            EXPECT_EQ(r.at("KALIEDBF").toString(), f.relation.parent);
            EXPECT_EQ(r.at("TAGCAMP").toString(), f.relation.tag);
            EXPECT_EQ(r.at("C3").toString(), f.relation.parentField);
            EXPECT_EQ(r.at("TIPIR").toInt(), f.relation.kind);
        }
    }
    // One relation with its values written out. The loop above compares the catalogue with the
    // same definitions that it was made from, so an error in those would pass there.
    const auto& fres = byTable["FRES.DBF"];
    const auto ncodicl = std::find_if(fres.begin(), fres.end(),
                                      [](auto& r) { return r.at("NOMCAMP").toString() == "NCODICL"; });
    ASSERT_NE(ncodicl, fres.end());
    EXPECT_EQ(ncodicl->at("KALIEDBF").toString(), "CLIENTS.DBF");
    EXPECT_EQ(ncodicl->at("TAGCAMP").toString(), "CODICL");
    EXPECT_EQ(ncodicl->at("TIPIR").toInt(), 1);
}

TEST_F(Installed, NumberingModelAndLayoutTemplates) {
    const std::string dbgen = (root_ / "DBGEN").string();
    const auto numgen = rows(dbgen, "NUMGEN.DBF");
    ASSERT_EQ(numgen.size(), NumberingRows().size());
    for (std::size_t i = 0; i < numgen.size(); ++i) {
        EXPECT_EQ(numgen[i].at("CTAULA").toString(), NumberingRows()[i].table);
        EXPECT_EQ(numgen[i].at("CAUTO").toString(), NumberingRows()[i].automatic);
        // Each numbering starts from zero in a fresh installation.
        EXPECT_EQ(numgen[i].at("NULTIM").toDouble(), 0.0);
        EXPECT_EQ(numgen[i].at("CDESCAMP").toString(), NumberingRows()[i].fieldCa);
    }
    // A new company copies its rows by a blank-padded name: "FRES.DBF   " must match.
    dbf::Table t;
    t.open(dbgen, "NUMGEN.DBF");
    EXPECT_TRUE(t.locate({"CTAULA"}, {"FRES.DBF"}));

    for (const auto& k : LayoutKinds()) {
        SCOPED_TRACE(std::string(k.kind));
        const auto stored = rows(dbgen, std::string(k.templateFile));
        const auto want = LayoutTemplateRows(k.kind);
        ASSERT_EQ(stored.size(), want.size());
        // The first row of a template names the format itself and carries the kind in CNOMBAND.
        EXPECT_EQ(stored[0].at("CNOMCTL").toString(), "NOMFORMAT");
        EXPECT_EQ(stored[0].at("CNOMBAND").toString(), k.kind);
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(stored[i].at("CNOMCTL").toString(), want[i].name);
            EXPECT_EQ(stored[i].at("CCLASCTL").toString(), want[i].cls);
            EXPECT_EQ(stored[i].at("LVISIBLE").toBool(), want[i].visible) << want[i].name;
            EXPECT_EQ(stored[i].at("NLEFT").toInt(), want[i].left) << want[i].name;
            EXPECT_EQ(stored[i].at("NHEIGHT").toInt(), want[i].height) << want[i].name;
            EXPECT_EQ(stored[i].at("CCAPTION").toString(), want[i].caption) << want[i].name;
            EXPECT_EQ(stored[i].at("CDESCRIE").toString(), want[i].descEs) << want[i].name;
            EXPECT_EQ(stored[i].at("LAUTOSIZE").toBool(), want[i].autoSize) << want[i].name;
        }
        // Each kind of layout also needs its directory, even while that is empty.
        EXPECT_TRUE(fs::is_directory(root_ / std::string(k.directory))) << k.directory;
    }
}

TEST_F(Installed, HelpPagesSoundsAndNothingElse) {
    const std::string index = readFile(root_ / "help" / "index.html");
    for (const auto& p : HelpPages()) {
        // Each page must carry both titles, and the index must link to it by its context number:
        // context 90 is linked as "90.html".
        SCOPED_TRACE(p.context);
        const std::string page = readFile(root_ / HelpPagePath(p.context));
        EXPECT_NE(page.find("<title>KORVELD: " + std::string(p.titleCa)), std::string::npos);
        EXPECT_NE(page.find(std::string(p.titleEs)), std::string::npos);
        EXPECT_NE(index.find("href=\"" + std::to_string(p.context) + ".html\""), std::string::npos);
    }
    // Fixed numbers, because the loop above sees only what HelpPages() lists and would not notice
    // a page missing from that list.
    for (int context : {1, 90, 300, 301, 3011, 3021, 3022, 61, 62, 63, 91, 8, 4, 5}) {
        EXPECT_TRUE(fs::exists(root_ / HelpPagePath(context))) << context;
    }
    for (auto name : SoundFiles()) {
        SCOPED_TRACE(std::string(name));
        const std::string wav = readFile(root_ / std::string(name));
        // The plain header of a WAV file takes 44 bytes: 12 for RIFF, 24 for the format and 8 for
        // the start of the data. A shorter file would make the reads below run past its end.
        ASSERT_GE(wav.size(), 44u);
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
        // The RIFF size leaves out its own first 8 bytes, and the data size the whole header: a
        // file of 1044 bytes holds 1036 and 1000.
        EXPECT_EQ(le32(wav, 4), wav.size() - 8);
        EXPECT_EQ(wav.substr(36, 4), "data");
        EXPECT_EQ(le32(wav, 40), wav.size() - 44);
    }
    const std::string bmp = readFile(root_ / "DBGEN" / "logo1.bmp");
    ASSERT_GE(bmp.size(), 62u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    // A bitmap stores its whole size, header included, in the four bytes after "BM".
    EXPECT_EQ(le32(bmp, 2), bmp.size());
    // The settings file is written by the program at its first exit; nothing of the staging stays.
    for (const auto& e : fs::directory_iterator(root_)) {
        const std::string name = e.path().filename().string();
        // rfind with position 0 looks only at the start of the name, so this refuses any name that
        // begins with the staging prefix.
        EXPECT_NE(name.rfind(".korveld-setup", 0), 0u) << name;
        EXPECT_FALSE(dbf::equalsNoCase(name, "KORVELD.ini"));
    }
}

TEST_F(Installed, AnIndependentReaderReadsTheTables) {
    int status = 0;
    const std::string out = run({"dbf_dump", "--fs", "|", (root_ / "DBGEN" / "ZAX.DLL").string()}, &status);
    // A status of -1 means that the tool could not be started, which is a matter of the machine
    // and not of the tables.
    ASSERT_NE(status, -1) << "dbf_dump (Debian libdbd-xbase-perl, which scripts/deps.sh installs) is missing";
    ASSERT_EQ(status, 0);
    EXPECT_EQ(out.rfind("ADM01|ADMINISTRADOR|$argon2id$", 0), 0u) << out;
    const std::string numgen =
        run({"dbf_dump", "--fs", "|", (root_ / "DBGEN" / "NUMGEN.DBF").string()}, &status);
    ASSERT_EQ(status, 0);
    // The tool prints one line per record, so the line ends count the records.
    EXPECT_EQ(std::count(numgen.begin(), numgen.end(), '\n'), long(NumberingRows().size()));
    // The tags of a production index, as the independent reader lists them.
    const std::string tags =
        run({"index_dump", (root_ / "dbstru" / GetTable("FRES.DBF").indexFileName()).string()}, &status);
    ASSERT_EQ(status, 0);
    // Sets, because only the presence of each tag matters here; the order is checked against the
    // catalogue above.
    std::set<std::string> want, listed;
    for (const auto& t : GetTable("FRES.DBF").tags)
        want.insert(t.name);
    // Cuts the output at each line end: "A\nB\n" gives "A" and "B". Text after the last line end
    // is not taken.
    for (std::size_t at = 0, end; (end = tags.find('\n', at)) != std::string::npos; at = end + 1)
        listed.insert(tags.substr(at, end - at));
    EXPECT_EQ(listed, want);
}

TEST_F(Setup, ASecondRunRefusesAndChangesNothing) {
    const fs::path dir = base_ / "prog";
    LayOutInstallation(dir.string(), kPassword);
    const auto before = snapshot(dir);
    EXPECT_TRUE(HoldsInstallation(dir.string()));
    // Another password is given, so a second run that replaced the administrator would show in the
    // snapshot.
    EXPECT_THROW(LayOutInstallation(dir.string(), "OTHER"), SetupError);
    EXPECT_EQ(snapshot(dir), before);
}

TEST_F(Setup, RefusesADirectoryWithAnyFormOfAnInstallation) {
    // One of the two directories is enough to count as an installation, in whatever case its name
    // is written, even when it is empty.
    for (const char* marker : {"dbgen", "DbStru", "DBGEN"}) {
        SCOPED_TRACE(marker);
        const fs::path dir = base_ / (std::string("with-") + marker);
        fs::create_directories(dir / marker);
        std::ofstream(dir / "KORVELD.ini") << "[Empresa]\nInicial=ABC\n";
        const auto before = snapshot(dir);
        EXPECT_TRUE(HoldsInstallation(dir.string()));
        EXPECT_THROW(LayOutInstallation(dir.string(), kPassword), SetupError);
        EXPECT_EQ(snapshot(dir), before);
    }
}

TEST_F(Setup, RefusesToOverwriteWhatItWouldLayOut) {
    struct Case {
        const char* name;
        bool directory;
    };
    // The layout creates "help" in lower case, so "HELP" shows that a clash is found without
    // regard to case on a file system that keeps the two apart.
    const Case cases[] = {{"Format", false}, {"HELP", true}, {"hiper.WAV", false}, {"Fin.wav", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = base_ / (std::string("clash-") + c.name);
        fs::create_directories(dir);
        if (c.directory) {
            // The inner directory shows in the snapshot, so a layout that replaced the user's
            // directory would be noticed.
            fs::create_directories(dir / c.name / "page");
        } else {
            std::ofstream(dir / c.name) << "the user's own";
        }
        const auto before = snapshot(dir);
        EXPECT_THROW(LayOutInstallation(dir.string(), kPassword), SetupError);
        EXPECT_EQ(snapshot(dir), before);
    }
}

TEST_F(Setup, LaysOutBesideOtherFilesAndIntoNewDirectories) {
    const fs::path existing = base_ / "existing";
    fs::create_directories(existing);
    // A file whose name the layout does not use is no reason to refuse, and it must come through
    // unchanged.
    std::ofstream(existing / "korveld") << "the program";
    LayOutInstallation(existing.string(), kPassword);
    EXPECT_EQ(readFile(existing / "korveld"), "the program");
    EXPECT_TRUE(fs::exists(existing / "DBGEN" / "EMPRE.DBF"));

    // None of these three levels exists yet; the layout has to create the parents as well.
    const fs::path nested = base_ / "a" / "b" / "prog";
    LayOutInstallation(nested.string(), kPassword);
    EXPECT_TRUE(fs::exists(nested / "dbstru" / "CLIENTS.DBF"));

    // A target that is a plain file cannot hold an installation and is refused.
    const fs::path file = base_ / "plain-file";
    std::ofstream(file) << "x";
    EXPECT_THROW(LayOutInstallation(file.string(), kPassword), SetupError);
}

TEST_F(Setup, RefusedPasswordsLeaveNoTrace) {
    // In order: empty, eleven characters where ten are the most, a tab, bytes that are not valid
    // UTF-8, and the delete character.
    const std::string refused[] = {"", "12345678901", "AB\tC", "\xff\xfe", "ABC\x7f"};
    for (const auto& p : refused) {
        SCOPED_TRACE(p);
        EXPECT_THROW(NormaliseAdminPassword(p), SetupError);
        // The same directory serves all the cases, which works only because no refused password
        // creates it.
        const fs::path dir = base_ / "refused";
        EXPECT_THROW(LayOutInstallation(dir.string(), p), SetupError);
        EXPECT_FALSE(fs::exists(dir)) << "nothing is created for a refused password";
    }
}

TEST_F(Setup, PasswordsAreTakenAsTheLoginTakesThem) {
    // Accented letters are upper-cased as well, while blanks and the middle dot stay. The last
    // case has 10 characters but 18 bytes in UTF-8, so the limit of ten counts characters.
    const std::pair<std::string, std::string> cases[] = {
        {"secret", "SECRET"},       {"1234567890", "1234567890"}, {"çà ñ", "ÇÀ Ñ"},
        {"Pass Word", "PASS WORD"}, {"àéíòúçñ·lx", "ÀÉÍÒÚÇÑ·LX"},
    };
    for (const auto& [typed, stored] : cases)
        EXPECT_EQ(NormaliseAdminPassword(typed), stored) << typed;
}

TEST_F(Setup, AFailedLayOutLeavesTheDirectoryAsItWas) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop the superuser";
    const fs::path dir = base_ / "locked";
    fs::create_directories(dir);
    std::ofstream(dir / "note.txt") << "keep";
    // Without write permission nothing can be created in the directory, though it can still be
    // listed.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    // Any exception will do, since the failure comes from the file system and not from a check of
    // the layout's own.
    EXPECT_ANY_THROW(LayOutInstallation(dir.string(), kPassword));
    // Restored before the checks, and needed by TearDown, which could not delete note.txt from a
    // directory without write permission.
    fs::permissions(dir, fs::perms::owner_all);
    EXPECT_FALSE(HoldsInstallation(dir.string()));
    EXPECT_EQ(snapshot(dir).size(), 1u);
}

// A layout that fails half-way (the disk refuses to take more: a file-size limit, which holds for
// the superuser too) leaves nothing of itself: no staging directory, no created directory.
TEST_F(Setup, ALayOutThatFailsHalfWayLeavesNothingBehind) {
    struct Case {
        const char* dir;
        bool exists;
    };
    // A target that the layout creates must be gone afterwards; one that was there must stay with
    // its note.
    for (const Case c : {Case{"new", false}, Case{"existing", true}}) {
        SCOPED_TRACE(c.dir);
        const fs::path dir = base_ / c.dir;
        if (c.exists) {
            fs::create_directories(dir);
            std::ofstream(dir / "note.txt") << "keep";
        }
        // A snapshot of a missing directory would throw, so that case starts from an empty map.
        const auto before = fs::exists(dir) ? snapshot(dir) : std::map<std::string, std::string>{};
        // The layout runs in a child process because a lowered hard limit cannot be raised again
        // without privileges and would hit the tests that follow.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Small tables fit, the index files and the rest do not: the failure comes mid-way.
            std::signal(SIGXFSZ, SIG_IGN);
            // No file may grow beyond 4096 bytes. With SIGXFSZ ignored, a write past the limit
            // fails with an error; by default the signal would end the process before the layout
            // could clean up.
            const rlimit limit{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &limit);
            try {
                LayOutInstallation(dir.string(), kPassword);
            } catch (...) {
                // The codes are turned round: 0 says that the layout failed, as it should, and 1
                // that it went through. _exit leaves without running the destructors or exit
                // handlers inherited from the test program.
                _exit(0);
            }
            _exit(1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // Checked first, because the directory proves nothing about cleaning up if the layout
        // succeeded or the child was ended by a signal.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the layout did not fail";
        EXPECT_EQ(fs::exists(dir), c.exists);
        if (c.exists) {
            EXPECT_FALSE(HoldsInstallation(dir.string()));
            EXPECT_EQ(snapshot(dir), before);
        }
    }
}
