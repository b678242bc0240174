#include "utils/Bloc.h"

#include <cstdlib>
#include <cxxabi.h>

QString blocLogPrefix(const std::type_info& type)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : type.name());
    std::free(demangled);
    name = name.mid(name.lastIndexOf(QLatin1String("::")) + (name.contains(QLatin1String("::")) ? 2 : 0));
    return name + QStringLiteral(": ");
}

#include "moc_Bloc.cpp"
