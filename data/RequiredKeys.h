#pragma once

#include <string_view>

namespace Dovr {

// Every setting key the game reads. The rotation-speed levels are not listed: the table
// checker derives them from the balance rows ("Rotation_Speed_setting{n}" and
// "Rotation_Speed_setting{n}_hard" for every level a row can draw).
inline constexpr std::string_view RequiredSettingKeys[] = {
    "Gap_Between_Obstacles",
    "Circle_size_small",
    "Circle_size_mid",
    "Circle_size_large",
    "Object_size_min",
    "Object_size_max",
    "Object_size_min_hard",
    "Object_size_max_hard",
    "Star_appar_chance",
    "Shark_appar_chance",
    "Score_drop",
    "Score_star",
    "Score_shark",
    "Fever_charge_start",
    "Fever_gauge_charge",
    "Fever_Family_shark",
    "Fever_gauge_max",
    "Fever_time",
    "Return_Speed",
    "Die_time_stop",
    "Die_time_stop_hard",
    "Die_time_Hurry",
    "familyshark_appearance_interval",
};

// Every string key that code or layouts name; each needs an English and a Korean text.
// Keys that tables name (medal speeches, character names, notification messages) are checked
// through those tables. Whoever adds a text to code or a layout adds its key here.
inline constexpr std::string_view RequiredStringKeys[] = {
    // confirmations
    "str.quit",
    "str.cant.play.character",
    "str.crazy.open",
    "str.save.full",
    "str.yes",
    "str.no",
    "str.ok",
    // language button
    "str.english",
    "str.korean",
    // tutorial: one title per page, its text, the start button
    "str.tuto1",
    "str.tuto2",
    "str.tuto3",
    "str.tuto1.desc",
    "str.tuto2.desc",
    "str.tuto3.desc",
    "str.tuto.start",
    // cheer-up sharks: "str." + the object name of each shark
    "str.cheerup1",
    "str.cheerup2",
    "str.cheerup3",
    // lobby
    "str.select.character",
    "str.mode.crazy",
    "str.char.1.unlock",
    "str.char.2.unlock",
    "str.char.3.unlock",
    "str.char.4.unlock",
    "str.permission.title",
    "str.permission.body",
    // HUD and notices
    "str.score",
    "str.combo",
    "str.fever",
    "str.hurry",
    "str.pause",
    "str.resume",
    "str.home",
    // result, revive, unlock, review
    "str.best",
    "str.new.best",
    "str.retry",
    "str.revive.title",
    "str.revive",
    "str.giveup",
    "str.unlock.title",
    "str.review.title",
    "str.review.message",
    "str.review.rate",
    "str.review.later",
    "str.review.no",
    // options and credits
    "str.option",
    "str.music",
    "str.sound",
    "str.vibration",
    "str.tutorial",
    "str.credit",
    "str.credit.body",
    "str.terms",
    "str.privacy",
    "str.support",
    "str.cloud",
    "str.loading",
};

} // namespace Dovr
