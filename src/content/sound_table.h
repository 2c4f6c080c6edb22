// The game's sounds as the scene lays them out. Each sound is one row of the sound table in
// src/content/sound_bank.cpp: its name, its clip's recipe, whether its source repeats, its volume.
#pragma once

#include <string>
#include <vector>

namespace Kelvaro::Tovrin {

/// One sound of the sound manager's catalogue as the scene lays it out.
struct SoundSetting {
    std::string name;  ///< the name callers use (and of its clip in the sound bank)
    float volume = 1;  ///< volume of its source
    bool loop = false; ///< the source repeats the clip
};

/// The sounds the sound manager plays, each on its own source, in the table's order.
std::vector<SoundSetting> SoundCatalogue();

/// The name of every sound of the table, in its order (nothing is synthesised).
std::vector<std::string> SoundTableNames();

/// The table's volume of a sound of that name; 1 for a name the table does not know.
float SoundVolume(const std::string& name);

} // namespace Kelvaro::Tovrin
