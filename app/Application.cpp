/*
 * Passes each event on to Qt and turns an exception that escapes into a message, reporting the
 * event as not handled.
 */
#include "app/Application.h"

#include "app/messages.h"

#include <exception>
#include <stdexcept>

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        ShowException(e);
    } catch (...) {
        ShowException(std::runtime_error("Unbekannte Exception"));
    }
    return false;
}
