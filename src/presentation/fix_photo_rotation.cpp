/*
 * Captures world rotation in Awake and restores it in each LateUpdate.
 */
#include "presentation/fix_photo_rotation.h"

void FixPhotoRotation::Awake() {
    rotation = gameObject().rotation();
}

void FixPhotoRotation::LateUpdate() {
    if (gameObject().rotation() != rotation)
        gameObject().SetRotation(rotation);
}
