#pragma once

#include "services/AnalyticsManager.h"
#include "storage/QorvGameProperty.h"

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// An analytics SDK that writes down each event as "Name key=value ...", and, when asked,
// whether the funnel flags were still waiting for a flush at that moment.
class RecordingAnalytics : public AnalyticsSdk {
public:
    explicit RecordingAnalytics(std::vector<std::string>& sent,
                                std::vector<bool>* unflushed = nullptr)
        : _sent(sent), _unflushed(unflushed) {}

    void LogEvent(std::string_view name) override { LogEvent(name, {}); }
    void LogEvent(std::string_view name,
                  const std::vector<std::pair<std::string, std::string>>& params) override {
        std::string line(name);
        for (const auto& [k, v] : params)
            line += " " + k + "=" + v;
        _sent.push_back(line);
        if (_unflushed) _unflushed->push_back(QorvLib::QorvGameProperty::needSave);
    }

private:
    std::vector<std::string>& _sent;
    std::vector<bool>* _unflushed;
};

} // namespace testing_support
