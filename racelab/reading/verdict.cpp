/*
 * Adds a damage kind as certain or possible; a kind made certain takes the new reason, and a
 * repeat keeps the old one.
 */
#include "reading/verdict.h"

namespace racelab {

void Verdict::AddKind(bool isCertain, int damage, std::string reason)
{
    if (certain.Has(damage) || (!isCertain && possible.Has(damage)))
        return;
    (isCertain ? certain : possible).Add(damage);
    why[static_cast<std::size_t>(damage)] = std::move(reason);
}

}  // namespace racelab
