// The save store under the shop's first opening: dozens of keys saved in one frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/store.h"
#include "platform/world.h"

namespace {

using namespace engine;

// A data folder of its own, removed afterwards.
struct Folder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tovrin-store-bench-" + std::to_string(::getpid()));
    Folder() {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~Folder() { std::filesystem::remove_all(path); }
};

// The keys a first opening of the shop saves for a catalogue of `rows` skins and `rows` heroes: each row's
// purchased and equipped flags, then the equipped and previous indices.
void SaveFirstOpening(SaveStore& store, int rows, bool commitEachSave) {
    auto save = [&](const std::string& key, auto value) {
        store.Save(key, value);
        if (commitEachSave)
            store.Commit();
    };
    for (const char* list : {"ball", "hero"}) {
        for (int i = 0; i < rows; ++i) {
            save(std::string(list) + "Purchased" + std::to_string(i), i == 0);
            save(std::string(list) + "Equipped" + std::to_string(i), i == 0);
        }
    }
    save(std::string("equippedBallIndex"), 0);
    save(std::string("equippedHeroIndex"), 0);
    save(std::string("previousEquippedBallIndex"), 0);
    save(std::string("previousEquippedHeroIndex"), 0);
}

// 10 rows of each list: 44 saves. Each save written and synced on its own, as every save once was.
void BM_FirstShopOpening_WriteEverySave(benchmark::State& state) {
    Folder folder;
    SaveStore store(folder.path / "save.txt", nullptr);
    for (auto _ : state)
        SaveFirstOpening(store, 10, true);
    state.counters["saves"] = 44;
}
BENCHMARK(BM_FirstShopOpening_WriteEverySave)->Unit(benchmark::kMillisecond);

// The same 44 saves in one frame of a world: one write and sync at the frame's end.
void BM_FirstShopOpening_OneWritePerFrame(benchmark::State& state) {
    Folder folder;
    World w;
    w.OpenStores(folder.path);
    for (auto _ : state) {
        SaveFirstOpening(w.saveStore(), 10, false);
        w.Step(1.f / 60);
    }
    state.counters["saves"] = 44;
}
BENCHMARK(BM_FirstShopOpening_OneWritePerFrame)->Unit(benchmark::kMillisecond);

// A frame that saves nothing costs no write at all.
void BM_FrameWithoutSaves(benchmark::State& state) {
    Folder folder;
    World w;
    w.OpenStores(folder.path);
    w.saveStore().Save("COINS", 1);
    for (auto _ : state)
        w.Step(1.f / 60);
}
BENCHMARK(BM_FrameWithoutSaves)->Unit(benchmark::kMicrosecond);

} // namespace
