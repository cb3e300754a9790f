#pragma once

#include <QObject>

#include <memory>

// Deletes an object once control is back in the event loop.
struct TDeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

// Takes an answered question out of the slot that kept it while it waited.
// It goes once control is back in the event loop, since its own signal may
// be what is running; `owner` takes it along should no loop run again.
template <typename T>
std::unique_ptr<T, TDeleteLater> TakeAnswered(std::unique_ptr<T> &slot, QObject *owner)
{
    slot->setParent(owner);
    return std::unique_ptr<T, TDeleteLater>(slot.release());
}
