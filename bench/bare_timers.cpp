// The yardstick for the main window's idle cost: a bare window of the same
// size with two empty 1 ms precise timers, and nothing else.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(399, 380);
    for (int i = 0; i < 2; ++i) {
        auto *timer = new QTimer(&window);
        timer->setInterval(1);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, &window, [] {});
        timer->start();
    }
    window.show();
    return QApplication::exec();
}
