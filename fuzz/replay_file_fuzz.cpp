// Fuzz target: the replay reader, on any bytes a replay file can hold (its text gzip-compressed, as written, or
// plain, from older builds). A replay it accepts must pack and write back as a file and a text it reads the
// same, and its first frames are played in a folder of their own.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/replay.h"
#include "app/session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Kelvaro::Tovrin::app;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const ParsedReplay parsed = ReadReplayFile(bytes);
    if (!parsed.error.empty()) {
        if (parsed.error.rfind("line ", 0) != 0) {
            std::fprintf(stderr, "replay fuzz: a refusal without its line: %s\n", parsed.error.c_str());
            std::abort();
        }
        return 0;
    }
    const std::string written = WriteReplay(parsed.replay);
    const ParsedReplay again = ReadReplay(written);
    const ParsedReplay unpacked = ReadReplayFile(PackReplay(parsed.replay));
    if (!again.error.empty() || WriteReplay(again.replay) != written || !unpacked.error.empty() ||
        WriteReplay(unpacked.replay) != written || again.replay.RealFrames() != parsed.replay.RealFrames() ||
        again.replay.ads.size() != parsed.replay.ads.size()) {
        std::fprintf(stderr, "replay fuzz: an accepted replay does not read back the same: %s%s\n",
                     again.error.c_str(), unpacked.error.c_str());
        std::abort();
    }
    // A few seconds of play at most, whatever the file says.
    TempFolder folder;
    if (!WriteReplayStores(parsed.replay, folder.path()).empty())
        return 0;
    GameSession game(ReplaySessionOptions(parsed.replay, folder.path()));
    for (int i = 0; i < 120 && !game.replayEnded() && !game.quit(); ++i)
        game.Frame();
    return 0;
}
