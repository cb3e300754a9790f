// The yardstick for the main window: a bare Qt main window of the same
// client size with a menu bar of two commands and a status bar whose clock
// shows the seconds, redrawn once at each turn of the second by a Qt timer
// re-aimed at the next turn each time, and nothing else.
//
//   bare_timers [--field]
//
// --field: also a line edit where the window's first field is, with the
// focus from the start as that one has, so its caret blinks as the
// window's does (where the window is active).
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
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
    QLineEdit *field = nullptr;
    if (QCoreApplication::arguments().contains(QStringLiteral("--field"))) {
        field = new QLineEdit(client);
        field->setGeometry(20, 30, 168, 23);
    }
    window.show();
    if (field != nullptr)
        field->setFocus(Qt::OtherFocusReason);
    return QApplication::exec();
}
