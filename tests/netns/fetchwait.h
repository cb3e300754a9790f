#pragma once

#include "platform/Exception.h"
#include "public_address/NMHTTP.h"

#include <QSignalSpy>

#include <exception>

// Fetches `url` and waits for the fetch to end: the message of what it
// raised, or nothing. "(no end)" when it never ends.
inline QString Fetch(TNMHTTP &client, const QString &url)
{
    QSignalSpy finished(&client, &TNMHTTP::Finished);
    try {
        client.Get(url);
        if (!finished.wait(120000))
            return QStringLiteral("(no end)");
        if (const std::exception_ptr error = client.Error())
            std::rethrow_exception(error);
        return {};
    } catch (const Exception &e) {
        return e.Message();
    }
}
