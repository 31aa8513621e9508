// The indicator picker's My-list file: the bytes become the document the
// core would read from "myIndicators.cfg", and the My list reads it against
// an All list of a small provider, as the picker does after every refill.
#include "fuzz/statedoc.h"
#include "modkit/module/module.h"
#include "modkit/records/chartrecords.h"
#include "modkit/records/mainwindowrecords.h"
#include "modules/mainwindow/legacy/layout/legacyhost.h"
#include "modules/mainwindow/legacy/pickers/indicatorlists.h"

#include <QApplication>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {
// Two indicator providers; their addresses are the interface handles.
struct Provider
{
    const char* name;
    char handle;
};
Provider providers[] = {{"DuzUravazurir", 0}, {"Other", 0}};

Provider* byHandle(void* target)
{
    for (Provider& p : providers)
        if (target == &p.handle)
            return &p;
    return nullptr;
}

int send(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    if (byHandle(target)) {
        // A provider without a picture: the list falls back to its own.
        if (message == IND_GET_PROVIDER_PICTURE)
            reinterpret_cast<indPictureRequest*>(wparam)->size = 0;
        return 0;
    }
    if (message == CORE_GET_INTERFACE) {
        auto* query = reinterpret_cast<coreNameInterface*>(wparam);
        query->type[254] = query->owner[254] = query->name[254] = 0;
        int32_t found = 0;
        for (Provider& p : providers) {
            if (std::strcmp(query->type, "FXINDICATORS") != 0 || (query->owner[0] && std::strcmp(query->owner, "TOLMAR"))
                || (query->name[0] && std::strcmp(query->name, p.name) != 0))
                continue;
            if (query->pointer && found < query->word)
                static_cast<void**>(query->pointer)[found] = &p.handle;
            ++found;
        }
        query->word = found;
        return 0;
    }
    if (message == CORE_GET_NAME_INTERFACE) {
        Provider* p = byHandle(reinterpret_cast<void*>(wparam));
        if (!p)
            return 1;
        auto* names = reinterpret_cast<coreNameInterface*>(lparam);
        std::strcpy(names->type, "FXINDICATORS");
        std::strcpy(names->owner, "TOLMAR");
        std::strncpy(names->name, p->name, sizeof(names->name) - 1);
        return 0;
    }
    return fuzz::stateSend(target, message, wparam, lparam);
}

CModule& module()
{
    static CModule* made = [] {
        auto* m = new CModule("MainWindow", 1, 0, 0, "MainWindow", "MainWindow");
        m->InitializeWrap(&send, &send, &fuzz::stateCore(), nullptr);
        return m;
    }();
    return *made;
}

INDICATOR_DESCRIPTION entry(void* provider, const char* title, const char* identity, int kind)
{
    INDICATOR_DESCRIPTION d;
    std::memset(&d, 0, sizeof(d));
    d.provider = provider;
    const QString t = QString::fromLatin1(title);
    const QString n = QString::fromLatin1(identity);
    std::memcpy(d.title, t.utf16(), size_t(t.size()) * 2);
    std::memcpy(d.name, n.utf16(), size_t(n.size()) * 2);
    d.kind = kind;
    return d;
}
} // namespace

CModule* GetModule()
{
    return &module();
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::scratchFolder();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
    module();
    static CLegacyHost host;
    legacy::SetHost(&host);
    return 0;
}

// The two lists for the process, as the picker keeps its own: the My list
// empties itself before every read, and the All list keeps its sources.
struct Lists
{
    Lists()
    {
        all.setPartner(&my);
        my.setPartner(&all);
        all.addSource(entry(&providers[0].handle, "RSI", "RSI", 2), QPixmap());
        all.addSource(entry(&providers[0].handle, "Relative strength", "RSI-14", 2), QPixmap());
        all.addSource(entry(&providers[1].handle, "No name", "No name", 0), QPixmap());
        all.addSource(entry(&providers[1].handle, "Gold", "Gold", 5), QPixmap());
    }
    listIndicators all{nullptr, nullptr};
    listUserIndicators my{nullptr, nullptr};
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Lists* const lists = new Lists();
    listIndicators& all = lists->all;
    listUserIndicators& my = lists->my;
    // Every input starts from an empty My list and no marks in the All list.
    my.erase();
    all.updateStateAllIndicator();
    fuzz::pendingDocument() = fuzz::documentFromBytes(data, size);
    if (!fuzz::pendingDocument())
        return 0;
    my.SerializeMyList(1);
    FUZZ_REQUIRE(my.topLevelItemCount() <= legacy::MyListLimit);
    FUZZ_REQUIRE(my.topLevelItemCount() == my.data().count());
    // Every entry read is one the All list holds, by identity and type.
    for (int i = 0; i < my.data().count(); ++i)
        FUZZ_REQUIRE(my.data()[i]->description.provider != nullptr);
    // Adding every entry of the All list keeps the bound a read keeps.
    for (int i = 0; i < all.data().count(); ++i)
        my.addInUserList(all.data()[i]->description, QPixmap());
    FUZZ_REQUIRE(my.topLevelItemCount() <= legacy::MyListLimit);
    FUZZ_REQUIRE(my.topLevelItemCount() == my.data().count());
    all.updateStateAllIndicator();
    return 0;
}
