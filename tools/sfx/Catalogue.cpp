/*
 * Ties each sound name to the function that synthesises it and turns that table into WAV files.
 * WriteAll walks the table, and Render makes each clip afresh and levels it by its kind before it
 * is encoded.
 */
#include "tools/sfx/Catalogue.h"

#include "tools/sfx/Effects.h"
#include "tools/sfx/Music.h"
#include "tools/sfx/Wav.h"

#include <string>

namespace sfx {

const std::vector<Entry>& Catalogue() {
    using enum Entry::Kind;
    // Built on the first call and kept, so the returned reference stays valid. Combo takes an
    // argument and `render` has none, hence the lambdas; they capture nothing, which lets them
    // convert to a plain function pointer.
    static const std::vector<Entry> entries = {
        {"effect_dingling", Effect, Dingling},
        {"effect_whale", Effect, Whale},
        {"effect_spike", Effect, Spike},
        {"effect_warning", Effect, Warning},
        {"effect_gameover", Effect, GameOver},
        {"effect_getfamily", Effect, GetFamily},
        {"effect_circle_broken", Effect, CircleBroken},
        {"effect_getfever", Effect, GetFever},
        {"effect_1Combo", Effect, [] { return Combo(1); }},
        {"effect_2Combo", Effect, [] { return Combo(2); }},
        {"effect_3Combo", Effect, [] { return Combo(3); }},
        {"effect_4Combo", Effect, [] { return Combo(4); }},
        {"effect_5Combo", Effect, [] { return Combo(5); }},
        {"effect_getmedal", Effect, GetMedal},
        {"effect_button", Effect, Button},
        {"bgm_lobby3", Music, LobbyLoop},
        {"bgm_lobby4", Music, RunLoop},
        {"bgm_crazy", Music, CrazyLoop},
        {"bgm_gameover", Music, GameOverLoop},
        {"bgm_fever", Music, FeverLoop},
    };
    return entries;
}

Clip Render(const Entry& entry) {
    Clip clip = entry.render();
    // Effects may peak 6 dB higher than music and be 7 dB louder in their loudest stretch.
    if (entry.kind == Entry::Kind::Effect)
        Level(clip, kEffectPeakDb, kEffectLoudestDb);
    else
        Level(clip, kMusicPeakDb, kMusicLoudestDb);
    return clip;
}

std::vector<std::filesystem::path> WriteAll(const std::filesystem::path& outDir) {
    std::vector<std::filesystem::path> failed;
    for (const Entry& entry : Catalogue()) {
        const auto file = outDir / "Sound" / (std::string(entry.name) + ".wav");
        // A failure is noted and the loop goes on, so one bad file does not cost the rest.
        if (!WriteBytes(file, EncodeWav(Render(entry)))) failed.push_back(file);
    }
    return failed;
}

} // namespace sfx
