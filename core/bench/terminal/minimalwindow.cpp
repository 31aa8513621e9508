// The yardstick of bench_start: a Qt Widgets program that shows one main
// window and nothing else.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("main window")));
    window.resize(1024, 768);
    window.show();
    return application.exec();
}
