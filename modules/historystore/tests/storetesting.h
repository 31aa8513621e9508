// Helpers shared by the history store's tests: open requests, candles and a
// scripted core that gives the store its folders.
#pragma once

#include "modkit/records/coremessages.h"
#include "modkit/records/historystorerecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/quoterecords.h"
#include "modkit/testing/fakecore.h"

#include <QDir>
#include <QString>

#include <cstring>
#include <vector>

namespace storetest {
inline void writeUnits(unsigned short* field, int units, const QString& text)
{
    std::memset(field, 0, sizeof(unsigned short) * size_t(units));
    // Record fields are packed: a UTF-16 field may start at an odd offset.
    for (int i = 0; i < text.size() && i < units - 1; ++i) {
        const unsigned short unit = text.at(i).unicode();
        std::memcpy(field + i, &unit, sizeof(unit));
    }
}

inline SYMBOL_NAME_PERIOD openRequest(const QString& name, char letter, int count, const char* quoteType,
                                      const char* provider = iface::OwnerTolmar)
{
    SYMBOL_NAME_PERIOD request;
    std::memset(&request, 0, sizeof(request));
    std::strncpy(request.type, iface::Candle, sizeof(request.type) - 1);
    std::strncpy(request.owner, provider, sizeof(request.owner) - 1);
    std::strncpy(request.name, iface::CandleObject, sizeof(request.name) - 1);
    writeUnits(request.instrument.name, 255, name);
    std::strncpy(request.instrument.symbol, quoteType, sizeof(request.instrument.symbol) - 1);
    request.instrument.period.letter = letter;
    request.instrument.period.count = count;
    return request;
}

inline fxtrCandle candle(int32_t time, float close = 1.0f)
{
    return fxtrCandle{time, close - 0.5f, close + 1.0f, close - 1.0f, close, 10.0f};
}

inline std::vector<fxtrCandle> candles(std::initializer_list<int32_t> times)
{
    std::vector<fxtrCandle> out;
    for (int32_t t : times)
        out.push_back(candle(t, float(t)));
    return out;
}

// Scripts the folder answers (data and shared settings under root) and an
// interface handle for the store's registration.
inline void scriptFolders(fxtest::CFakeCore& core, const QString& root, void* handle)
{
    QDir().mkpath(root + "/data");
    QDir().mkpath(root + "/etc");
    core.Answer(CORE_GET_FOLDER_PATH, [root](void*, FX_WPARAM wparam, FX_LPARAM) {
        auto* record = reinterpret_cast<coreFolderPath*>(wparam);
        QString path = root + "/etc";
        if (record->type == FX_FOLDER_DATA)
            path = root + "/data";
        else if (record->type == FX_FOLDER_USER)
            path = root + "/user";
        writeUnits(record->path, 1024, path);
        return 0;
    });
    core.Answer(CORE_REGISTER_INTERFACE, [handle](void*, FX_WPARAM wparam, FX_LPARAM) {
        reinterpret_cast<coreNameInterface*>(wparam)->pointer = handle;
        return 0;
    });
}
} // namespace storetest
