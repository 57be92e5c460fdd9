/*
 * Checks a value holder that is written with SetValue, read with Value and watched through
 * Subscribe. A subscriber is called once with the current value on subscribing, then for each
 * write that changes what reads back.
 */
#include "storage/EncReactiveData.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using TevoUtil::EncReactiveData;

TEST(EncReactiveData, StartsWithItsInitialValueOrZero) {
    EncReactiveData<double> zero;
    EXPECT_EQ(zero.Value(), 0.0);
    EncReactiveData<double> best(120.0);
    EXPECT_EQ(best.Value(), 120.0);
    EncReactiveData<std::string> text;
    EXPECT_EQ(text.Value(), " ");
}

TEST(EncReactiveData, NotifiesChangesOnlyWithTheValueReadBack) {
    EncReactiveData<double> score(3.0);
    std::vector<double> seen;
    auto subscription = score.Subscribe([&](const double& value) { seen.push_back(value); });
    score.SetValue(3.0);
    score.SetValue(4.0);
    score.SetValue(4.0);
    EXPECT_EQ(seen, (std::vector<double>{3.0, 4.0}));
    EXPECT_EQ(score.Value(), 4.0);

    EncReactiveData<std::string> name("a");
    std::vector<std::string> names;
    auto other = name.Subscribe([&](const std::string& value) { names.push_back(value); });
    // Empty text is held as a single space, so this write changes "a" to " ", and the next write
    // of " " is no change and notifies nobody.
    name.SetValue("");
    name.SetValue(" ");
    EXPECT_EQ(names, (std::vector<std::string>{"a", " "}));
}

TEST(EncReactiveData, RefusedWriteNotifiesNobodyAndKeepsTheValue) {
    EncReactiveData<std::string> name("fin");
    int notifications = 0;
    auto subscription = name.Subscribe([&](const std::string&) { ++notifications; });
    // The single notification counted below is the one made on subscribing.
    EXPECT_THROW(name.SetValue(std::string(300, 'a')), TevoUtil::EncDataError);
    EXPECT_EQ(name.Value(), "fin");
    EXPECT_EQ(notifications, 1);
}

} // namespace
