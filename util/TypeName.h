#pragma once

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <string>
#include <typeinfo>

namespace util {

// The full name of T as written in code, with "." between namespaces ("QorvLib.QorvGameProperty").
template <class T> std::string FullTypeName() {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> raw(
        abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && raw ? raw.get() : typeid(T).name();
    for (std::size_t at; (at = name.find("::")) != std::string::npos;)
        name.replace(at, 2, ".");
    return name;
}

// The class name alone, without its namespaces.
template <class T> std::string ShortTypeName() {
    std::string full = FullTypeName<T>();
    auto dot = full.find_last_of('.');
    return dot == std::string::npos ? full : full.substr(dot + 1);
}

} // namespace util
