// The baseline of the dispatch benchmark: a function with the signature of
// the message callbacks, in a translation unit of its own so that the call
// cannot be inlined. It answers like the sink module.
#include "modkit/records/corerecords.h"

int PlainReceive(void*, int message, FX_WPARAM, FX_LPARAM)
{
    return message == 4000 ? 0 : 1;
}
