#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Velmora");
    std::puts("Velmora: the libraries are built, but there is no main window yet.");
    return 0;
}
