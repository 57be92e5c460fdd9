#pragma once

#include <string>
#include <vector>

namespace Dovr {

// Base of every table asset: a parsed table file whose Init() copies its rows into the
// class-wide index of its table class.
class ScriptableObjInit {
public:
    virtual ~ScriptableObjInit() = default;
    virtual void Init() = 0;

    std::string source;     // the file it was read from, for messages
    std::vector<int> lines; // line number of each record, in record order
};

} // namespace Dovr
