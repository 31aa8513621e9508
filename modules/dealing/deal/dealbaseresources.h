// The deal widgets' compiled-in pictures live in a static library, so they
// are registered on first use rather than at load time.
#pragma once

namespace dealing {
// The deal button, help and real-money icons, limit arrows, and the kit's
// button pieces they are drawn with.
void ensureDealBaseResources();
} // namespace dealing
