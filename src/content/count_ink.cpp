#include "content/count_ink.h"

#include <algorithm>
#include <cmath>

#include "platform/render.h"

namespace Kelvaro::Tovrin::content {

namespace {
float Linear(float channel) {
    const float c = engine::Clamp01(channel);
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

engine::Color Shaded(engine::Color c, float shade) {
    return {c.r * shade, c.g * shade, c.b * shade, c.a};
}
} // namespace

float RelativeLuminance(engine::Color c) {
    return 0.2126f * Linear(c.r) + 0.7152f * Linear(c.g) + 0.0722f * Linear(c.b);
}

float ContrastRatio(engine::Color a, engine::Color b) {
    const float la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

engine::Color CountInk::InkFor(engine::Color tint) {
    // Dark ink reads worst where the face is darkest, white ink where it is lightest.
    const float dark = ContrastRatio(kDark, Shaded(tint, kFaceShade));
    const float light = ContrastRatio(kLight, tint);
    return dark >= light ? kDark : kLight;
}

void CountInk::LateUpdate() {
    // The tint changes only when the count does: the ink is worked out again only then.
    if (!shape || !number || (inked_ && shape->color == tint_))
        return;
    tint_ = shape->color;
    inked_ = true;
    number->color = InkFor(tint_);
}

void CountInk::VisitRefs(engine::RefVisitor& v) {
    v(shape);
    v(number);
}

} // namespace Kelvaro::Tovrin::content
