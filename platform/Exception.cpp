/*
 * Records a message with the address that raised it, and turns a caught exception into a readable
 * class name and text.
 */
#include "platform/Exception.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

// Not inlined, so that the return address is the code that raised it.
__attribute__((noinline)) Exception::Exception(const QString &message)
    : FMessage(message), FUtf8(message.toUtf8()), FAddress(__builtin_return_address(0))
{
}

QString ExceptionClassName(const std::exception &e)
{
    const char *mangled = typeid(e).name();
    int status = 0;
    // The demangler allocates with malloc, so free must release the name.
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    return QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
}

QString ExceptionMessage(const std::exception &e)
{
    // Ours is taken as a QString: its what() is UTF-8, which the local encoding could misread.
    if (const auto *own = dynamic_cast<const Exception *>(&e))
        return own->Message();
    return QString::fromLocal8Bit(e.what());
}
