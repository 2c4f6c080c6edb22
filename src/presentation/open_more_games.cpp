/*
 * Passes the link built by Url() to the world's OpenURL.
 */
#include "presentation/open_more_games.h"

#include "platform/world.h"

namespace Kelvaro::Tovrin {

void OpenMoreGames::OnClicked() {
    world().OpenURL(Url());
}

} // namespace Kelvaro::Tovrin
