// The kit's compiled-in pictures live in a static library, so they are
// registered on first use rather than at load time.
#pragma once

namespace fxkit {
void ensureResources();
}
