/*
 * Swaps two objects on each X press. Both calls read onoff before it flips; either object may be
 * null.
 */
#include "presentation/toggle.h"

#include "platform/input.h"
#include "platform/world.h"

void Toggle::Update() {
    if (!world().input().GetKeyDown(engine::Key::X))
        return;
    if (ch)
        ch->SetActive(!onoff);
    if (chr)
        chr->SetActive(onoff);
    onoff = !onoff;
}

void Toggle::VisitRefs(engine::RefVisitor& v) {
    v(ch);
    v(chr);
}
