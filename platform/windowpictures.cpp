#include "windowpictures.h"

#include <QtGlobal>

namespace platform {
namespace {

constexpr char NoSharedMemory[] = "QT_XCB_NO_MITSHM";

// Whether NoSharedMemory was set here rather than by the user.
bool setHere = false;

} // namespace

void SendWindowPicturesOnConnection()
{
    if (qEnvironmentVariableIsSet(NoSharedMemory))
        return;
    qputenv(NoSharedMemory, "1");
    setHere = true;
}

std::vector<QByteArray> OwnEnvironmentVariables()
{
    if (!setHere)
        return {};
    return {QByteArray(NoSharedMemory)};
}

} // namespace platform
