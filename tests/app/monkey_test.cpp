// A monkey plays: random clicks on the buttons shown, drags and taps anywhere (far off the screen too),
// shots, pauses and trips through the menus, closes the game at any moment and goes on with it, over every
// screen, across many seeds. After every step exactly the screens its moves lead to show, every value is
// finite, the balls stay in the field, every turn ends and no coin pick-up is given twice.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "address_sanitized.h"
#include "app/autoplay.h"
#include "app/session.h"
#include "app/watch.h"
#include "core/utils.h"
#include "game/game_manager.h"
#include "game/pick_up.h"
#include "platform/camera.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "presentation/ui_manager.h"

namespace Kelvaro::Tovrin::app {
namespace {

// Seeds and steps of each: fewer under the sanitizers, where a frame costs some forty times more.
constexpr bool kSanitized =
#if defined(TOVRIN_ADDRESS_SANITIZED)
    true;
#else
    false;
#endif
constexpr int kSeeds = kSanitized ? 12 : 60;
constexpr int kSteps = kSanitized ? 300 : 500;
// Longest a shot may take, in game seconds, before its turn counts as one that never ends.
constexpr double kTurnLimit = 120;

// Where the monkey is, and so which screens must show.
enum class Place { Title, Shop, Play, Paused, GameOver };

struct Screens {
    bool title, hud, pause, gameOver, shop;
    bool operator==(const Screens&) const = default;
};

Screens Expected(Place p) {
    switch (p) {
    case Place::Title:
        return {true, false, false, false, false};
    case Place::Shop:
        return {false, false, false, false, true};
    case Place::Play:
        return {false, true, false, false, false};
    case Place::Paused:
        return {false, true, true, false, false};
    case Place::GameOver:
        return {false, false, false, true, false};
    }
    return {};
}

const char* NameOf(Place p) {
    constexpr const char* kNames[] = {"title", "shop", "play", "paused", "game over"};
    return kNames[static_cast<int>(p)];
}

bool Shown(const engine::GameObject* o) {
    return o && o->activeInHierarchy();
}

template <class T> bool Shown(const T* c) {
    return c && c->gameObject().activeInHierarchy();
}

Screens Showing(const GameSession& session) {
    const UIManager& ui = *session.scene().uiManager;
    return {Shown(ui.titlecard), Shown(ui.hud), Shown(ui.pause), Shown(ui.gameOver), Shown(ui.shop)};
}

// A button the monkey may press in a place, and the place it leads to.
struct Move {
    Place from;
    const char* button;
    Place to;
};

const Move kMoves[] = {
    {Place::Title, "PlayButton", Place::Play},
    {Place::Title, "ContinueButton", Place::Play}, // when a game is there to continue
    {Place::Title, "ShopButton", Place::Shop},
    {Place::Title, "MuteButton", Place::Title},
    {Place::Title, "MuteMusicButton", Place::Title},
    {Place::Title, "RateButton", Place::Title},
    {Place::Shop, "ShopCloseButton", Place::Title},
    {Place::Play, "PauseButton", Place::Paused},
    {Place::Paused, "ResumeButton", Place::Play},
    {Place::Paused, "PauseMainMenuButton", Place::Title},
    {Place::GameOver, "ReplayButton", Place::Play},
    {Place::GameOver, "GameOverMainMenuButton", Place::Title},
};

// A point of the monkey's: mostly on the screen, now and then far off it.
engine::Vector2 AnyPoint(engine::Random& rng, const engine::Rect& view) {
    const int kind = rng.Range(0, 9);
    if (kind == 0) {
        const float far = rng.Range(0, 1) == 0 ? 1e4f : 3e38f;
        return {rng.Range(-far, far), rng.Range(-far, far)};
    }
    return {rng.Range(view.xMin() - 0.5f, view.xMax() + 0.5f),
            rng.Range(view.yMin() - 0.5f, view.yMax() + 0.5f)};
}

struct MonkeyResult {
    std::string fault;
    long frames = 0;
    int shots = 0;
    int games = 0;
    int closes = 0;
    int continues = 0;
    int coinsTaken = 0;
};

// Watches the coin pick-ups of one game, across closes and continues: each one the save file credits must
// be a pick-up that left the grid that frame, and none may be credited twice. A pick-up is known by the turn
// its row came and its column.
class CoinWatch {
public:
    /// A new game: its pick-ups are new ones.
    void NewGame() { taken_.clear(); }
    /// A new run of the program: the grid is another one.
    void NewRun() {
        shown_.clear();
        credited_ = -1;
    }
    void operator()(GameSession& s, std::string& fault, int& taken) {
        const GameManager& gm = *s.scene().gameManager;
        std::vector<std::pair<const engine::GameObject*, Id>> shown;
        for (const engine::GameObject* o : gm.cells)
            if (o && !o->destroyed() && o->GetComponent<AddCoin>()) {
                const auto [column, row] = gm.GridPlace(*o);
                shown.push_back({o, {gm.nTurn - row + 1, column}});
            }
        const int credited = s.world().saveStore().LoadInt(Utils::COIN_PICK_UPS, 0);
        if (credited_ >= 0 && credited != credited_ && fault.empty()) {
            int left = 0;
            for (const auto& [o, id] : shown_) {
                bool still = false;
                for (const auto& now : shown)
                    still = still || now.first == o;
                if (still)
                    continue;
                ++left;
                if (!taken_.insert(id).second)
                    fault = "the coin pick-up of turn " + std::to_string(id.first) + ", column " +
                            std::to_string(id.second) + " was given twice";
            }
            if (credited - credited_ > left && fault.empty())
                fault = "more coins credited than pick-ups taken";
            taken += credited - credited_;
        }
        shown_ = std::move(shown);
        credited_ = credited;
    }

private:
    using Id = std::pair<int, int>;
    std::set<Id> taken_;
    std::vector<std::pair<const engine::GameObject*, Id>> shown_;
    int credited_ = -1;
};

MonkeyResult PlayMonkey(engine::Screen screen, std::uint64_t seed) {
    SessionOptions options;
    options.seed = seed;
    options.screen = screen;
    // Every third seed plays a field full of coins, so that closes in a volley often follow a coin.
    if (seed % 3 == 0) {
        options.settings.powerUpProbability = 1;
        options.settings.addBallProbability = 0.3f;
    }
    // A folder of its own: the monkey closes the game and starts it again on its saves.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tovrin-monkey-" + ScreenName(screen) + "-" +
                                                  std::to_string(seed) + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    options.dataFolder = folder;
    std::unique_ptr<GameSession> game;
    Watch watch;
    CoinWatch coins;
    MonkeyResult result;
    Place place = Place::Title;
    double shotAt = -1; // game time of the release that started the shot in flight, or -1
    const auto observe = [&](GameSession& s) {
        watch(s);
        coins(s, result.fault, result.coinsTaken);
        const bool inGame = place == Place::Play || place == Place::Paused;
        if (inGame && !s.Aiming() && !s.GameOverShown()) {
            if (shotAt < 0)
                shotAt = s.world().time().time;
            else if (s.world().time().time - shotAt > kTurnLimit && result.fault.empty())
                result.fault = "a turn did not end within " + std::to_string(kTurnLimit) + " s of game time";
        } else {
            shotAt = -1;
        }
    };
    const auto open = [&] {
        game.reset(); // the program closes: what it saved is all the next one finds
        coins.NewRun();
        game = std::make_unique<GameSession>(options);
        game->SetFrameObserver(observe);
        game->Frame();
    };
    engine::Random rng(seed * 7919 + static_cast<std::uint64_t>(screen.height));
    open();
    const engine::Rect view = game->scene().mainCamera->ViewRect();

    for (int step = 0; step < kSteps && result.fault.empty() && watch.fault().empty(); ++step) {
        GameSession& session = *game;
        std::string what;
        const int roll = rng.Range(0, 99); // both ends included
        std::vector<const Move*> moves;
        for (const Move& m : kMoves) {
            const engine::Button* b = session.scene().FindButton(m.button);
            if (m.from == place && (std::string(m.button) != "ContinueButton" || (b && Shown(b))))
                moves.push_back(&m);
        }
        if (roll < 15 && !moves.empty()) {
            const Move& m =
                *moves[static_cast<std::size_t>(rng.Range(0, static_cast<int>(moves.size()) - 1))];
            what = std::string("click ") + m.button;
            if (std::string why = session.Click(m.button); !why.empty()) {
                result.fault = what + ": " + why;
                break;
            }
            // The shop's close and the game-over screen's way home change the screen one wait later.
            if (std::string(m.button) == "ShopCloseButton" ||
                std::string(m.button) == "GameOverMainMenuButton")
                session.Frame();
            place = m.to;
            if (place == Place::Play && std::string(m.button) != "ResumeButton")
                ++result.games;
            if (std::string(m.button) == "ContinueButton")
                ++result.continues;
            else if (place == Place::Play && std::string(m.button) != "ResumeButton")
                coins.NewGame();
        } else if (roll < 65 && place == Place::Play && session.Aiming()) {
            const float degrees = rng.Range(-kBotMaxAngle, kBotMaxAngle);
            what = "shoot " + std::to_string(degrees);
            if (std::string why = session.Shoot(degrees); !why.empty()) {
                result.fault = what + ": " + why;
                break;
            }
            ++result.shots;
        } else if (roll < 82) {
            // A drag anywhere: over the field, the buttons or far off the screen.
            what = "drag";
            session.Press(AnyPoint(rng, view));
            for (int i = rng.Range(0, 3); i > 0; --i)
                session.Move(AnyPoint(rng, view));
            session.Release(AnyPoint(rng, view));
        } else if (roll < 96) {
            const int frames = rng.Range(1, 240);
            what = "wait " + std::to_string(frames) + " frames";
            session.Frames(frames);
        } else {
            // Closed at any moment: in a volley, a turn start, a menu. The next run starts on the title.
            what = "close";
            open();
            place = Place::Title;
            ++result.closes;
            // Whatever the game left, the next start reads it back.
            if (game->world().log().Contains("could not be read"))
                result.fault =
                    "after step " + std::to_string(step) + " the next start refused a file the game wrote";
            continue;
        }
        // A drag that goes down and up on one button clicks it, and the exit button on the title ends the
        // run: the screens may then be those of any place one of the buttons here leads to.
        if (session.quit()) {
            if (what == "drag" && place == Place::Title)
                break;
            result.fault = "the game quit after " + what;
            break;
        }
        // A drag that taps a gear opens the settings panel over the title or the pause screen: the monkey
        // closes it again, with its close button, and goes on from the screen under it.
        if (engine::Button* close = session.scene().FindButton("SettingsCloseButton");
            close && close->gameObject().activeInHierarchy()) {
            if (std::string why = session.Click("SettingsCloseButton"); !why.empty()) {
                result.fault = what + ", then closing the settings: " + why;
                break;
            }
        }
        if (what == "drag")
            for (const Move* m : moves)
                if (Showing(session) == Expected(m->to) && Showing(session) != Expected(place)) {
                    place = m->to;
                    if (place == Place::Play && std::string(m->button) != "ResumeButton")
                        ++result.games;
                    if (place == Place::Play && std::string(m->button) != "ResumeButton" &&
                        std::string(m->button) != "ContinueButton")
                        coins.NewGame();
                }
        // The game ends a game by itself: a turn can end on the game-over screen.
        if ((place == Place::Play || place == Place::Paused) && session.GameOverShown())
            place = Place::GameOver;
        if (Showing(session) != Expected(place)) {
            result.fault = "after step " + std::to_string(step) + " (" + what +
                           ") the screens are not those of " + NameOf(place);
            break;
        }
    }
    // Now and then the monkey leaves a shot in flight: its turn must end all the same.
    GameSession& session = *game;
    if (result.fault.empty() && watch.fault().empty() && place == Place::Play &&
        !session.Until([&session] { return session.Aiming() || session.GameOverShown(); }, kTurnLimit))
        result.fault = "the last turn did not end";
    if (result.fault.empty())
        result.fault = watch.fault();
    result.frames = watch.frames();
    game.reset();
    std::filesystem::remove_all(folder);
    return result;
}

class MonkeyTest : public ::testing::TestWithParam<engine::Screen> {};

TEST_P(MonkeyTest, RandomPlayKeepsTheGameSound) {
    long frames = 0;
    int shots = 0, games = 0, closes = 0, continues = 0, coins = 0;
    for (std::uint64_t seed = 1; seed <= kSeeds; ++seed) {
        const MonkeyResult r = PlayMonkey(GetParam(), seed);
        EXPECT_EQ(r.fault, "") << "seed " << seed;
        frames += r.frames;
        shots += r.shots;
        games += r.games;
        closes += r.closes;
        continues += r.continues;
        coins += r.coinsTaken;
    }
    // The monkey did play: it started games, fired shots, closed the game and went on with it.
    EXPECT_GT(games, kSeeds);
    EXPECT_GT(shots, kSeeds);
    EXPECT_GT(continues, kSeeds / 4);
    std::cout << "[ monkey   ] " << ScreenName(GetParam()) << ": " << kSeeds << " seeds, " << kSteps
              << " steps each, " << games << " games, " << shots << " shots, " << closes << " closes, "
              << continues << " continues, " << coins << " coin pick-ups, " << frames << " frames\n";
}

INSTANTIATE_TEST_SUITE_P(Screens, MonkeyTest, ::testing::ValuesIn(kLongRunScreens),
                         [](const ::testing::TestParamInfo<engine::Screen>& p) {
                             return ScreenName(p.param);
                         });

} // namespace
} // namespace Kelvaro::Tovrin::app
