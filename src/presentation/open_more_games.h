// The more-games button: the developer's page in the store.
#pragma once

#include <string>

#include "platform/behaviour.h"

namespace Kelvaro::Tovrin {

/// Opens the developer's page in the store through the platform. Plays no sound.
class OpenMoreGames : public engine::Script<OpenMoreGames> {
public:
    /// The fixed start of the developer's store page.
    static inline const std::string kDeveloperPagePrefix = "market://developer?id=";
    /// The developer id of this build.
    std::string developerId;

    /// The developer's store page: the prefix and the developer id.
    std::string Url() const { return kDeveloperPagePrefix + developerId; }
    /// Asks the platform to open the developer's store page.
    void OnClicked();
};

} // namespace Kelvaro::Tovrin
