#pragma once

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

namespace util {

// The full name of T as written in code, with "." between namespaces ("QorvLib.QorvGameProperty").
template <class T> std::string FullTypeName() {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> raw(
        abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status), std::free);
    std::string_view name = status == 0 && raw ? raw.get() : typeid(T).name();
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        bool separator = name.substr(i, 2) == "::";
        out += separator ? '.' : name[i];
        i += separator ? 1 : 0;
    }
    return out;
}

// The class name alone, without its namespaces.
template <class T> std::string ShortTypeName() {
    std::string full = FullTypeName<T>();
    auto dot = full.find_last_of('.');
    return dot == std::string::npos ? full : full.substr(dot + 1);
}

} // namespace util
