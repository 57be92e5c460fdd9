#include "storage/UserDataManager.h"

#include "data/TableLoader.h"
#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/prefs/PlayerPrefs.h"
#include "storage/QorvGameProperty.h"
#include "storage/SecurityPlayerPrefs.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace eng;
using Type = UserDataManager::UserDataType;

namespace TevoUtil {
struct EncDataTestAccess {
    static void FlipFirstByte(EncReactiveData<double>& e) {
        auto& holder = e._encBody.Holder();
        std::vector<std::uint8_t> bytes(holder.DataSize());
        holder.GetValue(bytes);
        bytes[0] ^= 0x5a;
        holder.SetValue(bytes);
    }
};
} // namespace TevoUtil

namespace {
Clock::TimePoint LocalDay(int year, int month, int day) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    return Clock::TimePoint(std::chrono::seconds(std::mktime(&tm)));
}

// Each launch is a fresh engine over the same preference file, as a new process would be.
class UserDataTest : public ::testing::Test {
protected:
    testing_support::TempDir dir{"reefdash-userdata"};
    std::unique_ptr<Engine> engine;
    int cloudWrites = 0;

    UserDataTest() {
        Device::SetLanguageOverride("en");
        Clock::Set(LocalDay(2026, 3, 5));
        UserDataManager::CloudWriter = [this](UserDataManager&) { ++cloudWrites; };
    }
    ~UserDataTest() override {
        engine.reset();
        PlayerPrefs::Close();
        UserDataManager::CloudWriter = nullptr;
        Dovr::TableLoader::ClearForTests();
        Device::SetLanguageOverride(std::nullopt);
        Clock::Reset();
    }
    UserDataManager& Launch() {
        engine.reset();
        PlayerPrefs::Close();
        Dovr::TableLoader::ClearForTests();
        PlayerPrefs::Open(dir / "prefs.db");
        engine = std::make_unique<Engine>();
        return *UserDataManager::instance();
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i)
            engine->Frame();
    }
    static float Stored(Type t) {
        return SecurityPlayerPrefs::GetFloat(UserDataManager::NameOf(t), -1);
    }
};
} // namespace

TEST_F(UserDataTest, FirstLaunchWritesDefaultsOnceByTheSystemLanguage) {
    for (const char* lang : {"ko", "en"}) {
        SCOPED_TRACE(lang);
        Device::SetLanguageOverride(std::string(lang));
        PlayerPrefs::Open(dir / "prefs.db");
        PlayerPrefs::DeleteAll();
        PlayerPrefs::Save();
        cloudWrites = 0;
        auto& m = Launch();
        for (Type t : {Type::BgmVolume, Type::SoundVolume, Type::IsVibrate, Type::FirstLogin}) {
            EXPECT_EQ(Stored(t), 1) << UserDataManager::NameOf(t);
        }
        EXPECT_EQ(Stored(Type::Language), std::string(lang) == "ko" ? 1 : 0);
        EXPECT_EQ(m[Type::Language], std::string(lang) == "ko" ? 1 : 0);
        Steps(3);
        EXPECT_EQ(cloudWrites, 1) << "many writes, one coalesced cloud write";
    }
    // The next launch writes none of them.
    SecurityPlayerPrefs::SetFloat("BgmVolume", 0);
    SecurityPlayerPrefs::Save();
    auto& again = Launch();
    EXPECT_EQ(again[Type::BgmVolume], 0);
}

TEST_F(UserDataTest, DailyResetComparesOnlyTheDayOfTheMonth) {
    struct Case {
        int storedDay;
        Clock::TimePoint launch;
        bool resets;
    };
    const Case cases[] = {
        {5, LocalDay(2026, 3, 6), true},  // the next day
        {5, LocalDay(2026, 4, 5), false}, // a month later to the day
        {6, LocalDay(2026, 3, 6), false}, // "later" stored today + 1, launched on that day
        {6, LocalDay(2026, 3, 7), true},
        {32, LocalDay(2026, 4, 1), true}, // "later" on the 31st stores 32, which no day matches
    };
    Launch();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storedDay);
        auto& m = *UserDataManager::instance();
        m[Type::Day] = c.storedDay;
        m[Type::GamePlayPerDay] = 4;
        Clock::Set(c.launch);
        auto& next = Launch();
        EXPECT_EQ(next[Type::GamePlayPerDay], c.resets ? 0 : 4);
        EXPECT_EQ(next[Type::Day], c.resets ? Clock::LocalNow().day : c.storedDay);
    }
}

TEST_F(UserDataTest, UntouchedEntryReadsZeroAndJoinsThePayloadList) {
    auto& m = Launch();
    auto before = m.Entries().size();
    EXPECT_EQ(m[Type::ReviveCount], 0);
    EXPECT_EQ(m.Entries().size(), before + 1);
    EXPECT_EQ(m.Entries().back().first, Type::ReviveCount);
    EXPECT_FALSE(m.IsActivate(Type::ReviveCount));
}

TEST_F(UserDataTest, MemoryKeepsTheDoubleAndTheStoreTheFloat) {
    auto& m = Launch();
    m[Type::BestScore] = 1234567.5;
    EXPECT_EQ(m[Type::BestScore], 1234567.5);
    auto& next = Launch();
    EXPECT_EQ(next[Type::BestScore], 1234568);
}

TEST_F(UserDataTest, TamperedHeldBytesReadAsZeroWithAnErrorAndWriteNothing) {
    auto& m = Launch();
    m[Type::BestScore] = 77;
    TevoUtil::EncDataTestAccess::FlipFirstByte(m.Get(Type::BestScore));
    LogCapture log;
    EXPECT_EQ(m[Type::BestScore], 0);
    EXPECT_EQ(log.Count("BestScore", Log::Level::Error), 1);
    EXPECT_EQ(Stored(Type::BestScore), 77) << "the stored value is not overwritten";
    m[Type::BestScore] = 80;
    EXPECT_EQ(m[Type::BestScore], 80) << "a later write repairs the entry";
}

TEST_F(UserDataTest, SubscribersSeeChangesOnly) {
    auto& m = Launch();
    std::vector<double> seen;
    m.Get(Type::BgmVolume).Subscribe([&](const double& v) { seen.push_back(v); });
    m[Type::BgmVolume] = 1;
    m[Type::BgmVolume] = 0;
    EXPECT_EQ(seen, (std::vector<double>{1, 0}));
}

TEST_F(UserDataTest, GamePropertyFlagsAndTheirFlush) {
    Launch();
    auto* p = QorvLib::QorvGameProperty::instance();
    p->SetBool("permission_check", true, false);
    p->SetInt("odd_flag", 2, false);
    EXPECT_TRUE(p->GetBool("permission_check", false));
    EXPECT_FALSE(p->GetBool("odd_flag", true)) << "only 1 reads true";
    EXPECT_FALSE(p->GetBool("absent", false));
    EXPECT_TRUE(p->GetBool("absent", true));
    p->SetDouble("d", 0.1, false);
    EXPECT_EQ(p->GetDouble("d", 0), static_cast<double>(0.1f));
}

// Whether another connection finds entry `name` in the store at `file`.
bool OnDisk(const std::filesystem::path& file, const char* name) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT 1 FROM prefs WHERE name = ?1", -1, &select, nullptr);
    sqlite3_bind_text(select, 1, name, -1, SQLITE_STATIC);
    const bool found = sqlite3_step(select) == SQLITE_ROW;
    sqlite3_finalize(select);
    sqlite3_close(db);
    return found;
}

TEST_F(UserDataTest, AnAutoSavedFlagOutlivesAKilledProcessAndAnUnsavedOneDoesNot) {
    PlayerPrefs::Close();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PlayerPrefs::Open(dir / "prefs.db");
        {
            Engine e;
            auto* p = QorvLib::QorvGameProperty::instance();
            p->SetBool("did_checked_cloud_data", true, true);
            // An auto-save is committed off the frame: killed before that commit, the flag
            // would be lost, so the child waits until the disk holds it (never a Flush(),
            // which would save the other flag too).
            for (int tries = 0; !OnDisk(dir / "prefs.db", "did_checked_cloud_data"); ++tries) {
                if (tries == 10000) _exit(1); // 10 s: the commit never came
                usleep(1000);
            }
            p->SetBool("permission_check", true, false);
            _exit(0); // no close, no save: as if killed here
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    PlayerPrefs::Open(dir / "prefs.db");
    EXPECT_EQ(PlayerPrefs::GetInt("did_checked_cloud_data", 0), 1);
    EXPECT_FALSE(PlayerPrefs::HasKey("permission_check"));
}

// A child writes entries in a loop and reports each write that a Flush() committed (a write
// only queues its commit); it is killed at a random moment. After a restart every reported
// write holds its value or a later one.
// The entries are counters: a character's number could not hold these values.
TEST_F(UserDataTest, KilledMidWriteLosesNothingThatWasWritten) {
    const Type entries[] = {Type::BestScore, Type::ReviveCount, Type::BestScoreCount,
                            Type::GamePlayPerDay};
    std::srand(12345);
    int floor = 0; // the last value a child reported written
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        engine.reset();
        PlayerPrefs::Close();
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            Log::SetLevel(Log::Level::Off);
            auto& m = Launch();
            for (int i = 1;; ++i) {
                for (Type t : entries)
                    m[t] = round * 100000 + i;
                if (i % 8 != 0) continue;
                PlayerPrefs::Flush();
                if (write(fds[1], &i, sizeof i) != sizeof i) _exit(1);
            }
        }
        close(fds[1]);
        usleep(static_cast<useconds_t>(20000 + std::rand() % 60000));
        kill(child, SIGKILL);
        int acked = 0, value = 0;
        while (read(fds[0], &value, sizeof value) == sizeof value)
            acked = value;
        close(fds[0]);
        waitpid(child, nullptr, 0);

        if (acked > 0) floor = round * 100000 + acked;
        LogCapture log;
        auto& m = Launch();
        for (Type t : entries) {
            EXPECT_GE(m[t], floor) << UserDataManager::NameOf(t);
            if (floor > 0) {
                EXPECT_GE(Stored(t), floor) << "stored and readable";
            }
        }
        EXPECT_EQ(log.Count("", Log::Level::Error), 0);
    }
}

TEST_F(UserDataTest, DamagedStoreStartsWithDefaultsAndSaysSo) {
    for (const char* damage : {"garbage", "truncated"}) {
        SCOPED_TRACE(damage);
        auto& m = Launch();
        m[Type::BestScore] = 42;
        engine.reset();
        PlayerPrefs::Close();
        auto file = dir / "prefs.db";
        if (std::string(damage) == "garbage") {
            std::ofstream(file, std::ios::binary | std::ios::trunc)
                << std::string(5000, '\x7f') << "not a db";
        } else {
            std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
        }
        LogCapture log;
        auto& fresh = Launch();
        EXPECT_EQ(fresh[Type::BestScore], 0);
        EXPECT_EQ(fresh[Type::BgmVolume], 1) << "first-launch defaults again";
        EXPECT_GE(log.Count("prefs.db", Log::Level::Error), 1);
    }
}

// Whatever a damaged entry or a cloud copy holds, each entry reads as a value its readers can
// use: out of range it is the entry's default, with a warning naming the entry. Both ways in
// are tried: found in the store at launch, and written (as a restore writes).
TEST_F(UserDataTest, AValueOutsideItsEntrysRangeReadsAsTheDefaultWithAWarning) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        Type entry;
        double value;
        double reads; // the value itself when in range
    };
    const Case cases[] = {
        {Type::CurrentCharacter, 7, 0}, // names no character of the table
        {Type::CurrentCharacter, 2.5, 0},
        {Type::CurrentCharacter, -1, 0},
        {Type::CurrentCharacter, kNaN, 0},
        {Type::CurrentCharacter, kInf, 0},
        {Type::CurrentCharacter, 4, 4},
        {Type::BgmVolume, 2.5, 1},
        {Type::BgmVolume, 0.5, 0.5},
        {Type::SoundVolume, -1, 1},
        {Type::SoundVolume, kNaN, 1},
        {Type::IsVibrate, 0.5, 1},
        {Type::IsVibrate, 7, 1},
        {Type::Language, 2, 0}, // an English device
        {Type::Language, kNaN, 0},
        {Type::IsOpenCrazyMode, 2, 0},
        {Type::Skin2, -1, 0},
        {Type::TutoCheck, kInf, 0},
        {Type::IsConfirmReiviewDialog, 3, 0},
        {Type::IsConfirmReiviewDialog, 2, 2},
        {Type::BestScore, -5, 0},
        {Type::BestScore, kNaN, 0},
        {Type::BestScoreInCrazyMode, kInf, 0},
        {Type::BestScoreCount, 1e12, 0},
        {Type::ReviveCount, 1.5, 0},
        {Type::GamePlayPerDay, -kInf, 0},
        {Type::Day, 2.5, 5},      // read as 0, so the daily reset writes today
        {Type::FirstLogin, 7, 1}, // read as 0: the first-launch defaults are written again
    };
    for (const Case& c : cases) {
        const std::string name(UserDataManager::NameOf(c.entry));
        SCOPED_TRACE(name + " = " + std::to_string(c.value));
        const bool bad = c.reads != c.value;

        Launch();
        SecurityPlayerPrefs::SetFloat(name, static_cast<float>(c.value));
        SecurityPlayerPrefs::Save();
        {
            LogCapture log;
            auto& m = Launch();
            EXPECT_EQ(m[c.entry], c.reads) << "found in the store";
            EXPECT_EQ(log.Count(name, Log::Level::Warning), bad ? 1 : 0);
        }
        {
            // Written, there is no launch to follow the default of Day or FirstLogin up.
            const bool relaunched = c.entry == Type::Day || c.entry == Type::FirstLogin;
            const double written = bad && relaunched ? 0 : c.reads;
            auto& m = *UserDataManager::instance();
            LogCapture log;
            m[c.entry] = c.value;
            EXPECT_EQ(m[c.entry], written) << "written";
            EXPECT_EQ(Stored(c.entry), static_cast<float>(written)) << "and stored so";
            EXPECT_EQ(log.Count(name, Log::Level::Warning), bad ? 1 : 0);
        }
    }
}
