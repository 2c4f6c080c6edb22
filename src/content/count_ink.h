// The ink of a brick's hit count: whichever of a dark and a white ink stands out more from the brick's
// colour.
#pragma once

#include "platform/behaviour.h"
#include "platform/math.h"

namespace engine {
class SpriteRenderer;
class TextMesh;
} // namespace engine

namespace Kelvaro::Tovrin::content {

/// The relative luminance of a colour as the web's contrast rules define it (sRGB channels linearised,
/// weighted 0.2126, 0.7152, 0.0722), from 0 (black) to 1 (white). Alpha is not looked at.
float RelativeLuminance(engine::Color c);
/// The contrast ratio of two colours, from 1 (the same) to 21 (black on white).
float ContrastRatio(engine::Color a, engine::Color b);

/// Sets the count label's ink every frame from the colour its brick is tinted: dark on the light colours of
/// the gradient, white on the dark ones. The art under the label is a little darker than the tint (its face
/// shades to `faceShade` of white at the bottom), which the choice allows for.
class CountInk : public engine::Script<CountInk> {
public:
    /// How dark the brick's face is under the count, at its darkest, as a share of the tint.
    static constexpr float kFaceShade = 0.86f;
    /// The dark ink.
    static constexpr engine::Color kDark{30 / 255.f, 35 / 255.f, 71 / 255.f, 1};
    /// The light ink.
    static constexpr engine::Color kLight{1, 1, 1, 1};

    /// The brick's coloured shape.
    engine::SpriteRenderer* shape = nullptr;
    /// The count label.
    engine::TextMesh* number = nullptr;

    /// The ink that reads better on a brick of colour `tint`: the one whose worst contrast over the face's
    /// shades is higher.
    static engine::Color InkFor(engine::Color tint);

    void LateUpdate() override;
    void VisitRefs(engine::RefVisitor& v) override;

private:
    engine::Color tint_; // the tint the ink was last chosen for
    bool inked_ = false;
};

} // namespace Kelvaro::Tovrin::content
