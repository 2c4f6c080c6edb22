/*
 * Turns a live session into one JSON object by walking its scene and handing each value to a
 * single JsonWriter. DumpState fixes the order of the sections and calls the helpers above it.
 * Store, Cells, Catalogue and Shop write a bare value, so the caller must write its key first;
 * Comforts, Ads and PopUp write their own keys into the object already open. Dumping is not a pure
 * read: sound requests and log lines are taken from the session and the world, so an extra dump
 * leaves the next one without them.
 */
#include "app/dump.h"

#include <algorithm>
#include <cmath>
#include <variant>
#include <vector>

#include "app/json.h"
#include "app/session.h"
#include "content/ball_skins.h"
#include "content/brick_shapes.h"
#include "content/heroes.h"
#include "content/sound_table.h"
#include "core/utils.h"
#include "game/cell.h"
#include "game/daily.h"
#include "game/game_manager.h"
#include "game/pick_up.h"
#include "platform/ads_local.h"
#include "platform/animator.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "presentation/notification.h"
#include "presentation/scroll_snap_rect.h"
#include "presentation/ui_manager.h"
#include "shooting/ball.h"
#include "shooting/input_manager.h"
#include "shooting/player.h"
#include "shop/hero.h"
#include "shop/interstitial.h"
#include "shop/rewarded.h"
#include "shop/shop_manager.h"

namespace Kelvaro::Tovrin::app {

namespace {

// Asks for the state in the hierarchy, not the object's own flag, so a screen under a hidden
// parent counts as hidden. A null screen does too.
bool Shown(const engine::RectTransform* screen) {
    return screen && screen->gameObject().activeInHierarchy();
}

// A missing label and an empty one both read as "" in the dump.
std::string TextOf(const engine::Text* label) {
    return label ? label->text : std::string();
}

void Store(JsonWriter& j, const engine::KeyValueFile& file) {
    j.BeginObject();
    for (const auto& [key, value] : file.values()) {
        j.Key(key);
        // The value must be a bool or an int: std::get throws std::bad_variant_access on anything
        // else, so a new kind of stored value needs a branch of its own here.
        if (const bool* b = std::get_if<bool>(&value))
            j.Bool(*b);
        else
            j.Int(std::get<int>(value));
    }
    j.EndObject();
}

void Cells(JsonWriter& j, const GameManager& gm) {
    j.BeginArray();
    for (engine::GameObject* o : gm.cells) {
        // Null and destroyed entries are left out, so the array can be shorter than gm.cells and a
        // position in it is no index into gm.cells.
        if (!o || o->destroyed())
            continue;
        j.BeginObject();
        const Cell* cell = o->GetComponent<Cell>();
        // The first component found decides the kind, in the order Cell, AddBall, AddCoin. An
        // object with none of them is still listed, as "unknown", with its position.
        if (cell) {
            j.Key("kind").String("brick");
            const CellShape* shape = o->GetComponent<CellShape>();
            j.Key("shape").String(shape ? CellTypeName(shape->type) : "");
        } else if (o->GetComponent<AddBall>()) {
            j.Key("kind").String("addBall");
        } else {
            j.Key("kind").String(o->GetComponent<AddCoin>() ? "addCoin" : "unknown");
        }
        const engine::Vector3 p = o->position();
        j.Key("x").Number(p.x).Key("y").Number(p.y);
        // Pick-ups have no count key at all, so a reader has to look at the kind first.
        if (cell)
            j.Key("count").Int(cell->_count);
        j.EndObject();
    }
    j.EndArray();
}

// The comforts: the speed the game runs at, and the turn of the saved game the title offers (or null).
void Comforts(JsonWriter& j, const engine::World& w, const GameManager& gm) {
    j.Key("gameSpeed").Int(w.time().gameSpeed);
    // Exactly one value must follow this key in either branch; without it the writer would take
    // the next key for the value and leave out its comma.
    j.Key("continueTurn");
    if (gm.continueGame)
        j.Int(gm.continueGame->turn);
    else
        j.Null();
}

// The index of the template whose copy is the first child of `holder` with one of their names, or -1.
int ShownLook(const engine::GameObject* holder, const std::vector<engine::GameObject*>& looks) {
    if (!holder)
        return -1;
    // Children are the outer loop, so their order decides, not that of the templates: with looks
    // A, B, C and live children C, A the answer is 2. Destroyed children still in the list are
    // passed over, and of two templates with the same name the lower index wins.
    for (const engine::GameObject* child : holder->children())
        for (std::size_t i = 0; i < looks.size(); ++i)
            if (looks[i] && child->name == looks[i]->name && !child->destroyed())
                return static_cast<int>(i);
    return -1;
}

// One catalogue of the shop: its equipped index and every row as the panel shows it.
template <class Row>
void Catalogue(JsonWriter& j, const engine::GameObject* content, const std::vector<Row>& rows, int equipped) {
    j.BeginObject();
    j.Key("equippedIndex").Int(equipped);
    j.Key("rows").BeginArray();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Panel rows and catalogue rows are paired by position alone, so the children of `content`
        // must stand in the order of `rows`. Each lookup below gives null when the one before it
        // did, so a row without its objects is still written, with its price and every flag false.
        const engine::GameObject* row = content ? content->GetChild(static_cast<int>(i)) : nullptr;
        const engine::GameObject* buy = row ? row->FindChild("BuyButton") : nullptr;
        const engine::GameObject* equip = row ? row->FindChild("EquippedButton") : nullptr;
        const engine::Button* button = equip ? equip->GetComponent<engine::Button>() : nullptr;
        const engine::GameObject* imageObject = equip ? equip->FindChild("Image") : nullptr;
        const engine::Image* image = imageObject ? imageObject->GetComponent<engine::Image>() : nullptr;
        j.BeginObject();
        j.Key("price").Int(rows[i].price);
        // The button's own flag is read here, not its state in the hierarchy, so the rows can be
        // checked while the shop is closed.
        j.Key("buyShown").Bool(buy && buy->activeSelf());
        j.Key("equipShown").Bool(equip && equip->activeSelf());
        j.Key("equipInteractable").Bool(button && button->interactable);
        j.Key("equipColor").BeginArray();
        const engine::Color c = image ? image->color : engine::Color{};
        // Each channel is clamped, scaled to 0..255 and rounded, halves going up: 0.5 gives 127.5
        // and so 128, and 1.2 gives 255.
        for (float v : {c.r, c.g, c.b, c.a})
            j.Int(std::lround(std::clamp(v, 0.f, 1.f) * 255));
        j.EndArray();
        j.EndObject();
    }
    j.EndArray();
    j.EndObject();
}

// The shop: the page on show, its icon, the pages' position and both catalogues.
void Shop(JsonWriter& j, const Scene& scene) {
    const ::ShopManager* shop = scene.shopManager;
    const ::ScrollSnapRect* pages = scene.shopPages;
    j.BeginObject();
    // Without pages the page reads 0 and the icon -1, so the icon is the one that tells a missing
    // pager from the first page.
    j.Key("page").Int(pages ? pages->currentPage() : 0);
    j.Key("selectedIcon").Int(pages ? pages->selectedIcon() : -1);
    const engine::ScrollRect* scroll =
        pages ? pages->gameObject().GetComponent<engine::ScrollRect>() : nullptr;
    const engine::Vector2 at =
        scroll && scroll->content ? scroll->content->anchoredPosition : engine::Vector2{};
    j.Key("contentPosition").BeginArray().Number(at.x).Number(at.y).EndArray();
    // Without a shop manager both catalogue keys are absent rather than null.
    if (shop) {
        j.Key("balls");
        Catalogue(j, shop->contentBalls, shop->ballsToSell, shop->equippedBallIndex());
        j.Key("heroes");
        Catalogue(j, shop->contentHeroes, shop->heroesToSell, shop->equippedHeroIndex());
    }
    j.EndObject();
}

// The rewarded and interstitial ads, the coin offer's label, the offer buttons and the pending rewards.
void Ads(JsonWriter& j, engine::World& w, const Scene& scene) {
    // Null when the world has no local ad service; no ad then counts as showing and "onScreen" is
    // left out.
    const engine::LocalAdService* local = w.localAds();
    const engine::AdShowing* shown = local ? local->showing() : nullptr;
    // Writes one ad's object. "showing" compares formats only: it tells that an ad of this format
    // is on screen, not that it is the one held.
    auto ad = [&j, shown](const std::shared_ptr<engine::Ad>& held, engine::AdFormat format, int requests) {
        j.BeginObject();
        j.Key("held").Bool(held != nullptr);
        j.Key("loaded").Bool(held && held->IsLoaded());
        j.Key("showing").Bool(shown && shown->format == format);
        j.Key("requests").Int(requests);
        j.EndObject();
    };
    // Tells whether the button can be pressed, not whether it is visible; a missing button reads
    // as false.
    auto on = [](const engine::Button* b) { return b && b->interactable; };
    const ::Rewarded& r = *scene.rewarded;
    j.Key("ads").BeginObject();
    j.Key("rewarded");
    ad(r.rewardedAd, engine::AdFormat::Rewarded, r.requestCount);
    j.Key("interstitial");
    const ::Interstitial* i = scene.interstitial;
    // Without an interstitial the null becomes an empty shared_ptr that lives until the call
    // returns, so the object is still written, with nothing held and 0 requests.
    ad(i ? i->interstitialAd : nullptr, engine::AdFormat::Interstitial, i ? i->requestCount : 0);
    j.Key("coinsAdStatus").String(TextOf(r.coinsAdStatus));
    j.Key("buttons").BeginObject();
    j.Key("chest").Bool(on(r.watchRewardedAdButtonChest));
    j.Key("plank").Bool(on(r.watchRewardedAdButtonPlank));
    j.Key("reward10").Bool(on(r.reward10balls));
    j.Key("reward50").Bool(on(r.reward50balls));
    j.EndObject();
    j.Key("isRewardCoins").Bool(r.isRewardCoins);
    j.Key("isRewardBalls").Bool(r.isRewardBalls);
    j.Key("is10BallsRewarded").Bool(r.is10BallsRewarded);
    j.Key("is50BallsRewarded").Bool(r.is50BallsRewarded);
    // Covers an ad of either format; the key is absent while none is on screen.
    if (shown) {
        j.Key("onScreen").BeginObject();
        j.Key("secondsLeft").Int(shown->SecondsLeft());
        j.Key("mayClose").Bool(shown->MayClose());
        j.Key("rewardEarned").Bool(shown->rewardEarned);
        j.EndObject();
    }
    j.EndObject();
}

// The newest pop-up copy on screen.
void PopUp(JsonWriter& j, const engine::World& w) {
    const Notification* newest = Notification::Newest(w);
    j.Key("popup").BeginObject();
    j.Key("shown").Bool(newest != nullptr);
    // The details exist only while there is a pop-up, so "shown" must be read first. The x scale
    // stands for the whole scale.
    if (newest) {
        j.Key("scale").Number(newest->gameObject().localScale->x);
        j.Key("coinsAmount").Int(newest->coinsAmount);
        j.Key("ballsAmount").Int(newest->ballsAmount);
    }
    j.EndObject();
}

} // namespace

// The scene must hold its UI manager, game manager, player, hero and rewarded ads, which are
// dereferenced unchecked. The shop manager, shop pages, interstitial and input manager may be
// null.
std::string DumpState(GameSession& session, bool* nonFinite) {
    engine::World& w = session.world();
    const Scene& scene = session.scene();
    const UIManager& ui = *scene.uiManager;
    const GameManager& gm = *scene.gameManager;
    const Player& player = *scene.player;
    const engine::Time& time = w.time();

    JsonWriter j;
    j.BeginObject();
    j.Key("frame").Int(static_cast<std::int64_t>(time.frameCount));
    j.Key("time").Number(time.time);
    j.Key("realTime").Number(time.realtimeSinceStartup);
    j.Key("timeScale").Number(time.timeScale);
    Comforts(j, w, gm);

    j.Key("screens").BeginObject();
    j.Key("title").Bool(Shown(ui.titlecard));
    j.Key("hud").Bool(Shown(ui.hud));
    j.Key("pause").Bool(Shown(ui.pause));
    j.Key("gameOver").Bool(Shown(ui.gameOver));
    j.Key("shop").Bool(ui.shop && ui.shop->activeInHierarchy());
    j.EndObject();

    j.Key("turn").Int(gm.nTurn);
    j.Key("ballToAddCount").Int(gm.ballToAddCount);
    // Read straight from the save store, so that looking never moves an older balance over.
    j.Key("coins").Int(w.saveStore().LoadInt(Utils::COINS, 0));
    // Reads 0 until a best score has been stored.
    j.Key("best").Int(w.saveStore().LoadInt(Utils::BEST_SCORE, 0));

    const engine::Vector3 lp = player.gameObject().position();
    j.Key("launcher").BeginObject();
    j.Key("x").Number(lp.x).Key("y").Number(lp.y);
    // Counts every ball the player owns, at rest or not; "ballsInFlight" below counts only some of
    // these.
    j.Key("balls").Int(static_cast<std::int64_t>(player.balls.size()));
    j.Key("aiming").Bool(session.Aiming());
    j.Key("skin").Int(ShownLook(player.ballsSkinContainer, player.allBallsSkin));
    j.EndObject();

    int inFlight = 0;
    // A ball must be both active and able to collide: of 10 balls with 7 active, 2 of which cannot
    // collide, 5 are in flight.
    for (const Ball* ball : player.balls)
        if (ball->gameObject().activeInHierarchy() && ball->canCollide)
            ++inFlight;
    j.Key("ballsInFlight").Int(inFlight);

    j.Key("cells");
    Cells(j, gm);

    j.Key("texts").BeginObject();
    j.Key("hudCurrentScore").String(TextOf(ui.hudCurrentScore));
    j.Key("hudBestScore").String(TextOf(ui.hudBestScore));
    j.Key("hudCoins").String(TextOf(ui.hudCoins));
    j.Key("shopCoins").String(TextOf(ui.shopCoins));
    j.Key("gameOverCurrentScore").String(TextOf(ui.gameOverCurrentScore));
    j.Key("gameOverBestScore").String(TextOf(ui.gameOverBestScore));
    j.Key("nRemainingBalls").String(player.nRemainingBalls ? player.nRemainingBalls->text : std::string());
    j.EndObject();

    const ::Hero& hero = *scene.hero;
    const engine::Vector3 hp = hero.gameObject().position();
    j.Key("hero").BeginObject();
    j.Key("x").Number(hp.x).Key("y").Number(hp.y);
    j.Key("shown").Bool(hero.gameObject().activeInHierarchy());
    j.Key("dead").Bool(hero.dead);
    const engine::Animator* anim = hero.anim.get();
    // An empty state means that the hero has no animator.
    j.Key("state").String(anim ? anim->currentState() : std::string());
    j.Key("look").Int(ShownLook(player.heroContainer, player.allHeroesPrefabs));
    j.EndObject();

    j.Key("shop");
    Shop(j, scene);

    j.Key("sounds").BeginArray();
    for (const std::string& s : session.TakeSoundRequests())
        j.String(s);
    j.EndArray();
    j.Key("listenerVolume").Number(w.audio().listenerVolume());

    Ads(j, w, scene);
    PopUp(j, w);
    j.Key("inputEnabled").Bool(scene.inputManager && scene.inputManager->enabled());

    j.Key("replay").BeginObject();
    j.Key("recording").Bool(session.recording());
    // The meaning depends on the mode: frames already played back while a replay is loaded,
    // otherwise frames recorded so far.
    j.Key("frames").Int(session.playing() ? session.replayedFrames() : session.recordedFrames());
    if (const Replay* r = session.playing()) {
        const std::int64_t total = r->RealFrames();
        // A replay that is paused or has ended is still held by the session, so this can be false
        // while "progress" and the other keys of this block are present.
        j.Key("playing").Bool(!session.replayEnded() && !session.replayPaused());
        j.Key("paused").Bool(session.replayPaused());
        j.Key("progress").Number(session.replayProgress());
        j.Key("speed").Int(session.replaySpeed());
        j.Key("totalFrames").Int(total);
    }
    j.EndObject();

    {
        // When gm.today does not parse as a date there is no day: the text is still written as it
        // stands, but the best and the streak read 0 and the list is empty.
        const std::optional<int> day = DayOfDate(gm.today);
        const DailyRecord record(w.saveStore());
        j.Key("daily").BeginObject();
        j.Key("date").String(gm.today);
        j.Key("playing").Bool(gm.dailyGame);
        j.Key("bestToday").Int(day ? record.BestOn(*day) : 0);
        j.Key("streak").Int(day ? record.StreakOn(*day) : 0);
        j.Key("last30").BeginArray();
        if (day)
            for (const DailyResult& r : record.Last(*day)) {
                j.BeginObject();
                j.Key("date").String(DateOfDay(r.day));
                j.Key("best").Int(r.best);
                j.EndObject();
            }
        j.EndArray();
        j.EndObject();
    }
    j.Key("clipboard").String(w.clipboardText());

    j.Key("stores").BeginObject();
    j.Key("save");
    // Both stores are written whole, so stored keys that no section above knows about show up here
    // too.
    Store(j, w.saveStore().file());
    j.Key("prefs");
    Store(j, w.prefs().file());
    j.EndObject();

    // The game's catalogues, each read from its own table: what a new skin, hero, shape or sound adds.
    j.Key("catalogue").BeginObject();
    // The names come in table order and without a look at the scene, so they are written even when
    // the shop manager is missing.
    j.Key("ballSkins").BeginArray();
    for (const content::ShopItem& skin : content::kBallSkins)
        j.String(skin.name);
    j.EndArray();
    j.Key("heroes").BeginArray();
    for (const content::ShopItem& row : content::HeroShopItems())
        j.String(row.name);
    j.EndArray();
    j.Key("brickShapes").BeginArray();
    for (const BrickShape& shape : kBrickShapes)
        j.String(shape.name);
    j.EndArray();
    j.Key("sounds").BeginArray();
    for (const std::string& name : SoundTableNames())
        j.String(name);
    j.EndArray();
    j.EndObject();

    j.Key("log").BeginArray();
    // Taken last, so a line logged while the values above were being read lands in this dump, not
    // the next. Only warnings get a prefix; a line of another level goes out bare.
    for (const engine::LogLine& line : w.log().Take())
        j.String(line.level == engine::LogLevel::Warning ? "warning: " + line.text : line.text);
    j.EndArray();
    j.EndObject();

    // Asked after the last number, since the writer gathers the flag over the whole dump. It is
    // assigned either way, so a true left from an earlier dump is cleared.
    if (nonFinite)
        *nonFinite = j.wroteNonFinite();
    return j.str();
}

} // namespace Kelvaro::Tovrin::app
