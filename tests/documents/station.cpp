// Another station of the installation, for the tests that need a second process:
//   station claim DBGEN TABLE USERID NLINES   claims a temporary range as a document form does and
//                                             writes NLINES lines under it; prints the number
//   station lock DIR TABLE RECNO              holds the record lock of a row (an edit in progress)
// Either prints its line, then keeps its claim or lock until its standard input closes.
#include "core/globals.h"
#include "documents/temporals.h"

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 5) return 2;
    const std::string verb = argv[1];
    try {
        if (verb == "claim" && argc == 6) {
            core::G().IdUsuari = std::int16_t(std::stoi(argv[4]));
            documents::RangTemporal rang;
            rang.Reserva(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
            dbf::Table t;
            t.open(argv[2], argv[3], dbf::OpenMode::Shared, "FRALIN");
            for (int i = 1; i <= std::stoi(argv[5]); ++i) {
                t.append();
                t.setValue("NNUMFRA", dbf::Value(rang.Numero()));
                t.setValue("NNUMLIN", dbf::Value(10 * i));
                t.setValue("CDESCRI", dbf::Value("STATION"));
                t.post();
            }
            std::cout << rang.Numero() << std::endl;
            std::string line;
            std::getline(std::cin, line);
            return 0;
        }
        if (verb == "lock" && argc == 5) {
            dbf::Table t;
            t.open(argv[2], argv[3]);
            t.goTo(std::stol(argv[4]));
            t.edit();
            std::cout << "locked" << std::endl;
            std::string line;
            std::getline(std::cin, line);
            t.cancel();
            return 0;
        }
    } catch (const std::exception& e) {
        std::cout << "error " << e.what() << std::endl;
        return 1;
    }
    return 2;
}
