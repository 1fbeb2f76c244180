// The main block.
#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMessageBox::information(nullptr, "KORVELD", "KORVELD: no installation yet.");
    return 0;
}
