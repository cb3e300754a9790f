// The yardstick for the main window: a bare Qt main window of the same
// client size with a menu bar of two commands, a status bar and two empty
// 10 ms coarse timers, and nothing else.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare"));
    auto *client = new QWidget(&window);
    client->setFixedSize(399, 348);
    window.setCentralWidget(client);
    window.menuBar()->addAction(QStringLiteral("&Beenden"));
    window.menuBar()->addAction(QStringLiteral("&Info"));
    window.statusBar()->showMessage(QStringLiteral(" Online"));
    for (int i = 0; i < 2; ++i) {
        auto *timer = new QTimer(&window);
        timer->setInterval(10);
        timer->setTimerType(Qt::CoarseTimer);
        QObject::connect(timer, &QTimer::timeout, &window, [] {});
        timer->start();
    }
    window.show();
    return QApplication::exec();
}
