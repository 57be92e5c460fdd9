/*
 * Moves a look into shared, read-only storage and announces it on one shared signal; empty text is
 * not announced.
 */
#include "engine/render/PrepareText.h"

#include <utility>

namespace eng {

PreparedText PrepareText(TextLook look) {
    auto prepared = std::make_shared<const TextLook>(std::move(look));
    if (!prepared->text.empty()) TextRequests().Invoke(prepared);
    return prepared;
}

Signal<const PreparedText&>& TextRequests() {
    static Signal<const PreparedText&> requests;
    return requests;
}

} // namespace eng
