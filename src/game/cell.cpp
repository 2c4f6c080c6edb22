#include "game/cell.h"

#include <string>

#include "platform/render.h"
#include "platform/world.h"
#include "presentation/vibration.h"

namespace Kelvaro::Tovrin {

void Cell::Awake() {
    if (spriteSquareRenderer)
        startScale = spriteSquareRenderer->gameObject().localScale;
    if (spriteHitBird)
        startScaleBird = spriteHitBird->gameObject().localScale;
    if (spriteBirdHolder)
        changeSprite = spriteBirdHolder->GetComponent<engine::SpriteRenderer>();
}

void Cell::OnEnable() {
    StartCoroutine(ActivateCountCoroutine());
}

void Cell::SetCountValue(int value) {
    _count = value;
    SetCount(value);
}

engine::Color Cell::Color() const {
    return spriteSquareRenderer ? spriteSquareRenderer->color : engine::Color{};
}

void Cell::SetColor(engine::Color c) {
    if (spriteSquareRenderer)
        spriteSquareRenderer->color = c;
}

void Cell::SetCount(int count) {
    if (number)
        number->text = std::to_string(count);
}

void Cell::SetColors(const std::vector<engine::Color>& newColors, int newColorStep) {
    colors = newColors;
    colorStep = newColorStep;
    SetColor(GetColorFromCount(_count));
}

engine::Color Cell::GetColorFromCount(int count) const {
    // A gradient with no colour has none to give: keep the shape white rather than read past the end.
    if (colors.empty())
        return engine::Color::White();
    // The factor is the count over one step for every step, so only the first step blends; higher steps show
    // their upper colour flat, and counts past the last step the last colour.
    const std::size_t n = colors.size();
    const float factor = colorStep != 0 ? static_cast<float>(count) / static_cast<float>(colorStep) : 0.f;
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (colorStep * static_cast<int>(i + 1) > count)
            return engine::Lerp(colors[i], colors[i + 1], factor);
    return colors.back();
}

engine::HandlerId Cell::AddOnDestroyedByBall(OnDestroyedEventHandler handler) {
    return OnDestroyedByBall.Add(std::move(handler));
}

void Cell::RemoveOnDestroyedByBall(engine::HandlerId id) {
    OnDestroyedByBall.Remove(id);
}

void Cell::BallHit(Ball* /*ball*/) {
    // A brick already on its way out takes no more hits (and raises its event only once).
    if (gameObject().destroyed())
        return;
    _count -= 1;
    SetCount(_count);
    SetColor(GetColorFromCount(_count));
    StartCoroutine(DOPunchScaleCoroutine(0.1f, 0.1f));
    if (_count <= 0) {
        Vibrate(world(), kBrickBreakPulseMs);
        OnDestroyedByBall.Invoke(this);
        world().Destroy(&gameObject());
    }
}

engine::Routine Cell::DOPunchScaleCoroutine(float amplitude, float time) {
    engine::GameObject* shape = spriteSquareRenderer ? &spriteSquareRenderer->gameObject() : nullptr;
    engine::GameObject* bird = spriteHitBird ? &spriteHitBird->gameObject() : nullptr;
    if (changeSprite && spriteHitBird)
        changeSprite->sprite = spriteHitBird->sprite;

    const engine::Vector3 midScale = startScale * (1 - amplitude);
    const engine::Vector3 midScaleBird = startScaleBird * (1 - amplitude);
    const float half = time * 0.5f;

    // Shrink, then grow back, each over half the time; both transforms follow the same factor.
    for (const bool shrinking : {true, false}) {
        const engine::Vector3 from = shrinking ? startScale : midScale;
        const engine::Vector3 to = shrinking ? midScale : startScale;
        const engine::Vector3 fromBird = shrinking ? startScaleBird : midScaleBird;
        const engine::Vector3 toBird = shrinking ? midScaleBird : startScaleBird;
        float elapsed = 0;
        while (elapsed < half) {
            elapsed += world().time().deltaTime;
            if (shape)
                shape->localScale = engine::Lerp(from, to, elapsed / half);
            if (bird)
                bird->localScale = engine::Lerp(fromBird, toBird, elapsed / half);
            co_await engine::NextFrame();
        }
    }

    if (shape)
        shape->localScale = startScale;
    if (bird)
        bird->localScale = startScaleBird;
    if (changeSprite && spriteBird)
        changeSprite->sprite = spriteBird->sprite;
}

engine::Routine Cell::ActivateCountCoroutine() {
    co_await engine::WaitForSeconds(0.4);
    if (number)
        number->gameObject().SetActive(true);
}

void Cell::VisitRefs(engine::RefVisitor& v) {
    v(spriteSquareRenderer);
    v(spriteBird);
    v(spriteHitBird);
    v(spriteBirdHolder);
    v(number);
    v(changeSprite);
}

} // namespace Kelvaro::Tovrin
