// The grid's templates: a brick for each row of kBrickShapes, the extra-ball and coin pick-ups, and the
// explosion of a brick.
// Everything is made for a cell of about one world unit; the grid scales every copy by the cell size.
#include <string>
#include <vector>

#include "content/brick_shapes.h"
#include "content/builder.h"
#include "content/count_ink.h"
#include "core/constants.h"
#include "game/cell.h"
#include "game/pick_up.h"
#include "platform/collider.h"
#include "platform/object.h"
#include "platform/render.h"

namespace Kelvaro::Tovrin::content {

namespace {

engine::SpriteRenderer* SpritePart(Builder& b, engine::GameObject* parent, const std::string& name,
                                   engine::SpriteRef sprite, int order, int layer) {
    engine::GameObject* o = b.Object(name, parent, layer);
    auto* sr = o->AddComponent<engine::SpriteRenderer>();
    sr->sprite = std::move(sprite);
    sr->sortingOrder = order;
    return sr;
}

Cell* Brick(Builder& b, const BrickShape& shape) {
    engine::GameObject* root = b.Template(shape.name, Layers::Bricks);
    root->tag = Constants::HITABLE_TAG;
    root->AddComponent<CellShape>()->type = shape.type;
    if (shape.triangle) {
        root->AddComponent<engine::PolygonCollider2D>()->points =
            std::vector<engine::Vector2>(shape.corners.begin(), shape.corners.end());
    } else {
        root->AddComponent<engine::BoxCollider2D>()->size = {kBrickSize, kBrickSize};
    }

    auto* square =
        SpritePart(b, root, "Shape", b.Sprite(shape.sprite, {kBrickSize, kBrickSize}), 0, Layers::Bricks);
    square->color = b.settings.cellColors.empty() ? engine::Color::White() : b.settings.cellColors.front();

    // The hit bird is squashed with the shape; the holder under it shows whichever bird is current, and the
    // two hidden renderers only keep the normal and the hit art.
    auto* hitBird = SpritePart(b, root, "HitBird", b.Sprite("bird_hit", {0.5f, 0.5f}), 1, Layers::Bricks);
    hitBird->enabled = false;
    hitBird->gameObject().localPosition = {shape.bird.x, shape.bird.y, 0};
    if (shape.type != CellType::Square)
        hitBird->gameObject().localScale = {0.7f, 0.7f, 1};
    auto* holder = SpritePart(b, &hitBird->gameObject(), "BirdHolder", b.Sprite("bird", {0.5f, 0.5f}), 1,
                              Layers::Bricks);
    auto* bird = SpritePart(b, root, "Bird", b.Sprite("bird", {0.5f, 0.5f}), 1, Layers::Bricks);
    bird->enabled = false;

    engine::GameObject* label = b.Object("Count", root, Layers::Bricks);
    label->localPosition = {shape.count.x, shape.count.y, 0};
    auto* number = label->AddComponent<engine::TextMesh>();
    // The text comes with the count the grid draws for each copy.
    number->characterSize = shape.countSize;
    number->fontSize = 32;
    number->sortingOrder = 2;
    // Dark ink on the light colours of the gradient, white on the dark ones, following the count.
    number->color = CountInk::kDark;
    auto* ink = label->AddComponent<CountInk>();
    ink->shape = square;
    ink->number = number;
    // The count shows a moment after the brick appears.
    label->SetActive(false);

    auto* cell = root->AddComponent<Cell>();
    cell->spriteSquareRenderer = square;
    cell->spriteBird = bird;
    cell->spriteHitBird = hitBird;
    cell->spriteBirdHolder = &holder->gameObject();
    cell->number = number;
    return cell;
}

template <class T> T* PickUpTemplate(Builder& b, const std::string& name, const std::string& art) {
    engine::GameObject* root = b.Template(name, Layers::PickUps);
    root->tag = Constants::PICKABLE_TAG;
    auto* trigger = root->AddComponent<engine::CircleCollider2D>();
    trigger->radius = 0.28f;
    trigger->isTrigger = true;
    SpritePart(b, root, "Icon", b.Sprite(art, {0.4f, 0.4f}), 1, Layers::PickUps);
    std::string borderArt = art;
    borderArt.append("_border");
    auto* border = SpritePart(b, root, "Border", b.Sprite(borderArt, {0.6f, 0.6f}), 0, Layers::PickUps);
    auto* pickUp = root->AddComponent<T>();
    pickUp->border = &border->gameObject();
    return pickUp;
}

} // namespace

void BuildBricks(Builder& b) {
    b.Begin(BuildStep::Bricks, {});
    for (const BrickShape& shape : kBrickShapes)
        b.brickPrefabs.push_back(Brick(b, shape));

    b.addBallPrefab = PickUpTemplate<AddBall>(b, "AddBall", "pickup_ball");
    b.addCoinPrefab = PickUpTemplate<AddCoin>(b, "AddCoin", "pickup_coin");

    engine::GameObject* explosion = b.Template("Explosion", Layers::Walls);
    auto* particles = explosion->AddComponent<engine::ParticleSystem>();
    particles->duration = 0.3f;
    particles->loop = false;
    particles->startLifetime = 0.6f;
    particles->startSpeed = 2.5f;
    particles->startSize = 0.12f;
    particles->startColor = engine::Color::FromBytes(255, 236, 179);
    particles->rateOverTime = 0;
    particles->burstCount = 16;
    particles->gravity = 4;
    particles->playOnAwake = false;
    particles->sortingOrder = 8;
    b.explodeParticle = explosion;
}

} // namespace Kelvaro::Tovrin::content
