// The yardstick for the main window: a bare Qt main window of the same
// client size with a menu bar of two commands and a status bar whose clock
// shows the seconds, redrawn once at each turn of the second by a Qt timer
// re-aimed at the next turn each time, and nothing else.
#include <QApplication>
#include <QDateTime>
#include <QLabel>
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
    auto *state = new QLabel(QStringLiteral(" Online"));
    auto *clock = new QLabel;
    window.statusBar()->addWidget(state);
    window.statusBar()->addWidget(clock);
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, clock, [&] {
        const QTime now = QTime::currentTime();
        clock->setText(now.toString(QStringLiteral("HH:mm:ss")));
        timer.start(1000 - now.msec());
    });
    timer.start(0);
    window.show();
    return QApplication::exec();
}
