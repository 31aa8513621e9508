// A session for the positions model: its state, its first-initialisation
// mark, its instruments, and events emitted through a recording host.
#pragma once

#include "modules/dealing/model/instrument.h"
#include "modules/dealing/model/modelowner.h"
#include "modules/dealing/tests/common/recordingsession.h"

#include <cstring>

namespace dealingtest {
// Both names are copied up to seven characters: a shorter one is padded with zeros, one of seven
// gets no terminating zero from the copy. Keep digits from 0 to 4, because the scale goes into
// sixteen bits: 4 gives 10000, while 100000 would not fit.
inline wire::Instrum MakeInstrum(const char* name, const char* second, int digits, int usdQuote, int id)
{
    wire::Instrum r;
    std::strncpy(r.name, name, 7);
    std::strncpy(r.secondName, second, 7);
    int scale = 1;
    for (int i = 0; i < digits; ++i)
        scale *= 10;
    r.pointScale = uint16_t(scale);
    r.usdQuote = uint8_t(usdQuote);
    r.digits = uint8_t(digits);
    r.id = uint8_t(id);
    std::memcpy(r.symbol, "XXXXXX", 6);
    return r;
}

class CModelDouble : public IModelOwner
{
public:
    // The address is made up and has no object behind it, so it may be compared or passed on but
    // not read through.
    CModelDouble() : instruments(reinterpret_cast<void*>(0x7000)) {}
    int GetStateIds() const override { return state; }
    bool IsInitialisedOnce() const override { return initialisedOnce; }
    const CListInstrument* Instruments() const override { return &instruments; }
    void* SessionHandle() const override { return const_cast<CModelDouble*>(this); }
    void EmitEventOrder(fxdOrder* record, int code) override { host.EmitEventOrder(SessionHandle(), record, code); }
    void EmitEventPosition(fxdPosition* record, int code) override
    {
        host.EmitEventPosition(SessionHandle(), record, code);
    }

    // Its constructor makes it the dealing host, so events emitted here end in a recorder.
    CRecordingHost host;
    CListInstrument instruments;
    int state = 2;
    bool initialisedOnce = true;
};
} // namespace dealingtest
