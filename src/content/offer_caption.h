// The line of a confirmation pop-up that says what its offer gives.
#pragma once

#include "platform/behaviour.h"

namespace engine {
class Text;
}

class Notification;

namespace Kelvaro::Tovrin::content {

/// Writes the pop-up's reward ("+100 coins", "+10 balls") into its label before the first frame.
class OfferCaption : public engine::Script<OfferCaption> {
public:
    /// The pop-up whose amounts are shown.
    ::Notification* notification = nullptr;
    /// The label written.
    engine::Text* label = nullptr;

    void Start() override;
    void VisitRefs(engine::RefVisitor& v) override;
};

} // namespace Kelvaro::Tovrin::content
