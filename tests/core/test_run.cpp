// The start script on a machine without a terminal: the administrator's password of a fresh
// installation piped on its standard input reaches the setup, whatever the build steps read, and
// nothing of it shows. The build is stood in for by commands that read their input greedily.
#include "dbf/table.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

void writeScript(const fs::path& p, const std::string& text) {
    std::ofstream(p) << text;
    fs::permissions(p, fs::perms::owner_all);
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

class RunScript : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "korveld-run-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        base_ = templ;
        tree_ = base_ / "tree";
        fs::create_directories(tree_ / "scripts");
        fs::copy_file(KORVELD_RUN_SCRIPT, tree_ / "scripts" / "run.sh");
        // Each stand-in swallows its input, as a package manager asking a question would.
        writeScript(tree_ / "scripts" / "deps.sh", "#!/bin/sh\ncat >/dev/null\n");
        fs::create_directories(base_ / "bin");
        writeScript(base_ / "bin" / "cmake",
                    "#!/bin/sh\ncat >/dev/null\n"
                    "if [ \"$1\" = --build ]; then\n"
                    "  mkdir -p build/install build/src/app\n"
                    "  ln -sf \"$KORVELD_TEST_SETUP\" build/install/korveld-setup\n"
                    "  printf '#!/bin/sh\\necho started \"$@\"\\n' > build/src/app/korveld\n"
                    "  chmod +x build/src/app/korveld\n"
                    "fi\n");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(base_, ec);
    }
    // Runs the script in a session of its own (no terminal) with `input` on its standard input.
    int run(const std::string& input) {
        writeScript(base_ / "input", input);
        const std::string cmd = "cd " + quoted(tree_) + " && env -u KORVELD_ADMIN_PASSWORD KORVELD_DIR=" +
                                quoted(install()) + " KORVELD_TEST_SETUP=" + quoted(KORVELD_SETUP) + " PATH=" +
                                quoted(base_ / "bin") + ":\"$PATH\" setsid bash scripts/run.sh uneparaula <" +
                                quoted(base_ / "input") + " >" + quoted(base_ / "out") + " 2>" +
                                quoted(base_ / "err");
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::path install() const { return base_ / "inst"; }
    std::string out() const { return readFile(base_ / "out"); }
    std::string err() const { return readFile(base_ / "err"); }

    fs::path base_, tree_;
};

TEST_F(RunScript, APipedPasswordLaysOutTheInstallationAndStartsTheProgram) {
    struct Case {
        const char* name;
        std::string input;
    };
    const Case cases[] = {
        {"a line", "Secret1\n"},
        {"no line end", "Secret1"},
        {"a Windows line end", "Secret1\r\n"},
    };
    ASSERT_GE(sodium_init(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(install(), ec);
        ASSERT_EQ(run(c.input), 0) << err();
        EXPECT_NE(out().find("started uneparaula"), std::string::npos) << out();
        dbf::Table users;
        users.open((install() / "DBGEN").string(), "ZAX.DLL");
        ASSERT_TRUE(!users.eof());
        const std::string hash = users.asString("CPASS");
        // The login upper-cases what is typed.
        EXPECT_EQ(crypto_pwhash_str_verify(hash.c_str(), "SECRET1", 7), 0) << hash;
        EXPECT_EQ(err().find("Secret1"), std::string::npos) << err();
        EXPECT_EQ(out().find("Secret1"), std::string::npos) << out();
    }
}

TEST_F(RunScript, NoPasswordOnTheInputLaysOutNothing) {
    EXPECT_NE(run(""), 0);
    EXPECT_FALSE(fs::exists(install() / "DBGEN"));
    EXPECT_NE(err().find("no password for ADM01"), std::string::npos) << err();
    EXPECT_EQ(out().find("started"), std::string::npos) << out();
}

TEST_F(RunScript, AnInstallationInPlaceAsksForNothing) {
    ASSERT_EQ(run("Secret1\n"), 0) << err();
    // Nothing on the input now: the program starts on what is there.
    EXPECT_EQ(run(""), 0) << err();
    EXPECT_NE(out().find("started uneparaula"), std::string::npos) << out();
}

} // namespace
