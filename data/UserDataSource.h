#pragma once

#include <array>
#include <functional>
#include <string_view>

namespace Dovr {

// The user-data entries by number and by the name they are stored and referred to under
// (the character table names its unlock entries this way).
struct UserDataEntry {
    int value;
    std::string_view name;
};
inline constexpr std::array<UserDataEntry, 19> UserDataEntries{{
    {0, "FirstLogin"},
    {1, "BgmVolume"},
    {2, "SoundVolume"},
    {3, "IsVibrate"},
    {4, "Language"},
    {5, "BestScore"},
    {7, "IsConfirmReiviewDialog"},
    {8, "Day"},
    {9, "BestScoreCount"},
    {10, "GamePlayPerDay"},
    {12, "TutoCheck"},
    {13, "Skin1"},
    {14, "Skin2"},
    {15, "Skin3"},
    {16, "Skin4"},
    {17, "ReviveCount"},
    {18, "IsOpenCrazyMode"},
    {19, "CurrentCharacter"},
    {20, "BestScoreInCrazyMode"},
}};

// How table records reach the player's user data without depending on its manager: the
// manager installs a reader and a writer when it starts. Until then every entry reads 0 and
// writes are dropped. A name that is no entry is a data fault: logged, read as 0, not written.
class UserDataSource {
public:
    using Reader = std::function<double(std::string_view name)>;
    using Writer = std::function<void(std::string_view name, double value)>;

    static void Install(Reader read, Writer write);
    // Back to the defaults (for tests and shutdown).
    static void Uninstall();

    static bool IsEntryName(std::string_view name);
    // IsEntryName, logging a name that is no entry.
    static bool CheckEntryName(std::string_view name);
    static double Read(std::string_view name);
    static void Write(std::string_view name, double value);
};

} // namespace Dovr
