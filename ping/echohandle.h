#pragma once

#include "platform/icmpdll.h"

// An echo handle (IcmpCreateFile), closed when the last of its holders lets
// go: the engine, or its request waiting for an answer on a thread of its
// own. So the engine, and with it the window, may go while a request waits.
class TEchoHandle
{
public:
    TEchoHandle() : FHandle(icmpdll::IcmpCreateFile()) {}
    ~TEchoHandle()
    {
        if (FHandle != INVALID_HANDLE_VALUE)
            icmpdll::IcmpCloseHandle(FHandle);
    }
    TEchoHandle(const TEchoHandle &) = delete;
    TEchoHandle &operator=(const TEchoHandle &) = delete;

    // INVALID_HANDLE_VALUE when none could be had: every request on it fails.
    icmpdll::HANDLE Get() const { return FHandle; }

private:
    icmpdll::HANDLE FHandle;
};
