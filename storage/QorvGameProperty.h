#pragma once

#include "util/QorvSingleton.h"

#include <string>
#include <string_view>

namespace QorvLib {

// Plain named flags and numbers in the stored preferences (not protected). A set with
// `autoSave` flushes at once, so a flag that must outlast a killed process does; without it
// the value reaches the disk with the next flush.
class QorvGameProperty : public QorvSingleton<QorvGameProperty> {
public:
    static inline bool needSave = false;

    bool GetBool(std::string_view k, bool defVal);
    void SetBool(std::string_view k, bool val, bool autoSave);
    int GetInt(std::string_view k, int defVal);
    void SetInt(std::string_view k, int val, bool autoSave);
    float GetFloat(std::string_view k, float defVal);
    void SetFloat(std::string_view k, float val, bool autoSave);
    // Kept as a 32-bit float: precision is lost.
    double GetDouble(std::string_view k, double defVal);
    void SetDouble(std::string_view k, double val, bool autoSave);
    std::string GetString(std::string_view k, std::string_view defVal);
    void SetString(std::string_view k, std::string_view val, bool autoSave);
    void Delete(std::string_view k);
    void Save();

private:
    void Changed(bool autoSave);
};

} // namespace QorvLib
